// Random masks, values and arguments: no crash, no sanitizer report, and every failure is
// the library's own error.

#include "cases.h"

#include "reportlib/datefunctions.h"
#include "reportlib/functions.h"
#include "reportlib/masktext.h"

#include <gtest/gtest.h>
#include <random>

namespace quandor::testing {

namespace {

// The length is drawn from 0 to maxLength inclusive, then each character uniformly from the
// alphabet; the alphabet must not be empty.
QString RandomText(std::mt19937& rng, const QString& alphabet, int maxLength) {
    const int length = std::uniform_int_distribution<int>(0, maxLength)(rng);
    std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
    QString s;
    for (int i = 0; i < length; ++i)
        s += alphabet[pick(rng)];
    return s;
}

// Both alphabets mix letters, digits and punctuation; the value alphabet lists 0 to 5 twice, so
// those digits come up more often.
const QString MaskAlphabet = u"CSsLlUuMmRFNfnOoWwDdTtX0123456789.,;#\"' -E+%"_qs;
const QString ValueAlphabet = u"0123456789012345.,:/- aZß$xe\t\"E"_qs;

} // namespace

TEST(RandomInput, MasksAndReadersNeverFailOnContents) {
    // A fixed seed draws the same inputs on every run, so a failure can be repeated.
    std::mt19937 rng(4711);
    for (int round = 0; round < 20000; ++round) {
        const Loc loc = round % 3 == 0 ? Loc::US : Loc::German;
        FormatSettingsScope scope(Settings(loc));
        QString mask = RandomText(rng, MaskAlphabet, 14);
        // Keep widths printable: the few digits a form field has.
        if (mask.size() > 1 && mask[1].isDigit() && mask.size() > 6) mask.truncate(6);
        const QString value = RandomText(rng, ValueAlphabet, 24);
        SCOPED_TRACE((mask + u" | "_qs + value).toStdString());
        try {
            const QString out = ApplyMask(mask, value);
            // The bound of 1 << 20 characters (1048576) catches masks whose widths make the output
            // grow out of bounds.
            EXPECT_LE(out.size(), 1 << 20);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
        }
        // The readers are not wrapped in try: they must not throw at all, and must stay in range.
        // Dates give 0 or a day number in a wide window; times give a day fraction from 0 up to
        // but excluding 1.
        const TDateTime dt = ParseDateTimeText(value);
        EXPECT_TRUE(dt == 0 || (dt > -700000 && dt < 3000000)) << dt;
        const TDateTime tm = ParseTimeText(value);
        EXPECT_TRUE(tm >= 0 && tm < 1) << tm;
        // Only that it returns is checked.
        DelimitedItem(value, round % 4);
    }
}

TEST(RandomInput, EveryFunctionFailsOnlyWithItsOwnError) {
    std::mt19937 rng(815);
    const auto& table = ReportFunctions();
    for (int round = 0; round < 20000; ++round) {
        // Rounds walk the table in order, so every row is called about equally often with three
        // random arguments of six kinds.
        const auto& row = table[static_cast<size_t>(round) % table.size()];
        std::vector<Variant> args;
        for (int i = 0; i < 3; ++i) {
            switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
            case 0:
                args.push_back(Variant::Null());
                break;
            case 1:
                args.push_back(std::uniform_int_distribution<int>(-100000, 100000)(rng));
                break;
            case 2:
                args.push_back(std::uniform_real_distribution<double>(-1e6, 1e6)(rng));
                break;
            case 3:
                args.push_back(
                    Variant::fromDateTime(std::uniform_real_distribution<double>(-1e5, 1e5)(rng)));
                break;
            case 4:
                args.push_back(RandomText(rng, MaskAlphabet, 8));
                break;
            default:
                args.push_back(RandomText(rng, ValueAlphabet, 16));
                break;
            }
        }
        SCOPED_TRACE(CallExpression(row.name, args).toStdString());
        try {
            DispatchFunction(row.name, VarArrayOf(args));
        } catch (const EParserError& e) {
            EXPECT_TRUE(e.message().startsWith(u"KELO-Funktion Fehler:"));
        }
    }
}

} // namespace quandor::testing
