// The machine's model trainer: every text it is asked to score is learnt,
// held out of its own scoring, and the same texts give the same model
// whatever the order they came in.
#include "modeltrainer.h"
#include "record.h"
#include "velmora/charactermodel.h"
#include "velmora/texts.h"
#include "velmora/trainingtext.h"

#include <QTest>

using namespace velmora;
using namespace velmora::machine;
using velmora::store::textKey;

class MachineTest : public QObject
{
    Q_OBJECT

private slots:
    void trainerLearnsEveryTextItScoresWhateverTheOrder()
    {
        // A corpus quoting one passage; another passage is in neither the
        // corpus nor a built-in text.
        const std::u32string copied = U"ΟΙ ΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ ΤΑ ΜΠΛΟΚΑ ΤΟΥΣ.";
        const std::u32string elsewhere = U"ΟΙ ΦΥΣΙΚΟΙ ΕΝΙΣΧΥΟΥΝ ΤΗΝ ΕΠΙΚΟΙΝΩΝΙΑ.";
        const std::u32string quoted = U"ΠΡΙΝ " + copied.substr(0, copied.size() - 1) + U" ΜΕΤΑ";
        const auto training = [&] {
            TrainingText text;
            for (int t = 0; t < kTextCount; ++t)
                text.addScorable(fullText(t));
            text.addCorpus(quoted);
            return text;
        };
        const std::int64_t all = training().letters();
        const auto key = [](const std::u32string &text) {
            return textKey(text);
        };
        const auto lettersOf = [](const std::u32string &text) {
            return static_cast<std::int64_t>(text.size() - 1); // less the full stop
        };
        ModelTrainer trainer(training());
        const auto first = trainer.model();
        // The corpus less what it shares with text 0 (" ΟΙ ΑΓΡΟΤΕΣ ΕΝΙΣΧΥΟΥΝ
        // ΤΑ ΜΠΛΟΚΑ ", 32 symbols).
        QCOMPARE(first->trainingLetters(), all - 32);
        // A built-in text is known already: the model serves.
        QCOMPARE(trainer.modelFor({{key(fullText(1)), fullText(1)}}), first);
        // New texts are learnt, and the corpus loses all it shares with them
        // (" ΟΙ ... ΤΟΥΣ", 36 symbols).
        const auto second = trainer.modelFor({{key(copied), copied}, {key(elsewhere), elsewhere}});
        QVERIFY(second != first);
        QCOMPARE(second->trainingLetters(), all - 36 + lettersOf(copied) + lettersOf(elsewhere));
        QCOMPARE(trainer.modelFor({{key(elsewhere), elsewhere}, {key(copied), copied}}), second);
        QCOMPARE(trainer.model(), second);

        // The same texts in the other order: the same figures.
        ModelTrainer other(training());
        (void)other.modelFor({{key(elsewhere), elsewhere}});
        const auto same = other.modelFor({{key(copied), copied}});
        QCOMPARE(same->trainingLetters(), second->trainingLetters());
        for (const std::u32string &text : {copied, elsewhere, fullText(0), fullText(2)}) {
            const auto a = second->score(text);
            const auto b = same->score(text);
            for (std::size_t i = 0; i < a.size(); ++i)
                QCOMPARE(a[i].bits, b[i].bits);
        }

        // Six letters of the passage (a game stopped early): held out too,
        // scored by a model that never saw text 0 or the passage, which hold
        // it, nor the quotation.
        const std::u32string start = copied.substr(0, 6);
        const auto third = trainer.modelFor({{key(start), start}});
        QVERIFY(third != second);
        TrainingText without;
        for (const std::u32string &text : {fullText(1), fullText(2), elsewhere})
            without.addScorable(text);
        without.addCorpus(U"ΠΡΙΝ");
        without.addCorpus(U" ΜΕΤΑ");
        const auto expected = CharacterModel::train(without).score(start);
        const auto scored = third->score(start);
        QCOMPARE(scored.size(), expected.size());
        for (std::size_t i = 0; i < scored.size(); ++i) {
            QCOMPARE(scored[i].rank, expected[i].rank);
            QCOMPARE(scored[i].bits, expected[i].bits);
        }
    }
};

QTEST_MAIN(MachineTest)
#include "machine_test.moc"
