#pragma once

#include <array>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr int kTextCount = 3;
inline constexpr int kLinesPerText = 4;
inline constexpr int kLineWidth = 33;

// The twelve lines of the three built-in texts; text t is lines 4t to 4t+3.
// Words run on across line ends; the last line of each text ends in ".".
inline constexpr std::array<std::u32string_view, kTextCount * kLinesPerText> kTextLines{
        U"ΑΝΥΠΟΧΩΡΗΤΟΙ ΟΙ ΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ", U" ΤΑ ΜΠΛΟΚΑ ΑΝΑΜΕΝΟΝΤΑΣ ΕΙΔΙΚΕΥΣΗ ",
        U"ΤΩΝ ΜΕΤΡΩΝ ΠΟΥ ΑΝΑΚΟΙΝΩΣΕ Ο ΥΠΟΥΡ", U"ΓΟΣ ΑΓΡΟΤΙΚΗΣ ΑΝΑΠΤΥΞΗΣ.",
        U"Η ΗΛΕΚΤΡΟΔΥΝΑΜΙΚΗ ΜΑΣΤΙΖΕΤΑΙ ΑΠΟ ", U"ΔΙΑΦΟΡΑ ΑΝΤΑΓΩΝΙΣΤΙΚΑ ΣΥΣΤΗΜΑΤΑ Μ",
        U"ΟΝΑΔΩΝ ΠΟΥ ΚΑΝΟΥΝ ΔΥΣΚΟΛΗ ΤΗΝ ΕΠΙ", U"ΚΟΙΝΩΝΙΑ ΜΕΤΑΞΥ ΦΥΣΙΚΩΝ.",
        U"ΦΑΝΤΑΣΤΕΙΤΕ ΟΤΙ ΒΡΙΣΚΕΣΤΕ ΣΤΗΝ ΠΛ", U"ΑΓΙΑ ΕΝΟΣ ΛΟΦΟΥ ΚΟΙΤΑΞΤΕ ΓΥΡΩ ΣΑΣ",
        U" ΚΑΙ ΒΡΕΙΤΕ ΠΡΟΣ ΠΟΙΑ ΚΑΤΕΥΘΥΝΣΗ ", U"Η ΑΝΑΒΑΣΗ ΕΙΝΑΙ ΔΥΣΚΟΛΟΤΕΡΗ.",
};

// Line 0..11 of the built-in texts, whole. Out-of-range numbers are a
// programming error and are checked.
std::u32string_view textLine(int lineNumber);

// Text 0..2 as one continuous string, its closing full stop included.
std::u32string fullText(int textIndex);

// How many letters text 0..2 has before its closing full stop.
int lettersInText(int textIndex);

} // namespace velmora
