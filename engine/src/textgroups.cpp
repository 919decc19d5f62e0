/*
 * Files press counts under all games and, for texts 0 to 2, under that text too, skipping counts
 * without letters.
 */
#include "velmora/textgroups.h"

namespace velmora {

void TextGroups::add(int textIndex, const PressCounts &counts)
{
    if (letterCount(counts) == 0)
        return;
    games[kAll].push_back(counts);
    if (textIndex >= 0 && textIndex <= 2)
        games[ofText(textIndex)].push_back(counts);
}

} // namespace velmora
