// Randomised texts (fixed seed): parsing never crashes, errors always have a position, and
// evaluating what parses fails only with script run-time errors.

#include "fakehost.h"
#include "platform/report/script/script.h"

#include <gtest/gtest.h>
#include <random>

using namespace quandor;

namespace {

// The seeds are shaped like real script programs, memo texts with nested aggregates and format
// masks, plus one line of assorted tokens (comments, quotes, hex, exponent, brackets). Mutating
// them keeps many texts close to valid syntax.
const char16_t* const kSeeds[] = {
    u"var\n  PageLine: Integer;\n  PageMaxRow: Integer = 25;\n"
    u"procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
    u"  PageLine := <Line#> mod PageMaxRow;\n  if (PageLine = 1) and (<Line#> > 1) then\n"
    u"  Engine.NewPage;\nend;\nbegin\nend.",
    u"procedure Memo1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
    u"  if  <SchDataset.\"ST_KOD\">='0' then\n  begin\n    memo1.memo.Text:='';\n"
    u"    if first = 1 then memo1.Frame.Typ :=5\n                 else memo1.Frame.Typ :=9;\n"
    u"  end\n  else\n  begin\n    memo1.memo.Text:='[SchDataset.\"ST_KOD\"]';\n  end;\nend;\n"
    u"begin case x of 1..2: y := 'a'#13#10; else repeat i := i + 1 until i > 3 end end.",
    u"[FormatFloat(',0.##; -,0.##; ',<SUM(<frxDBDMaster.\"summ\">,MasterData2,1)> / "
    u"<SUM(<frxDBDMaster.\"amount\">,MasterData2,1)>)]",
    u"Seite [Page#] von [TotalPages#] [Date #dd.mm.yyyy] [<x> #n%2,2f] "
    u"[IIF(<a> <> '0', <a>, '')] [Copy(<ds.\"F\">,LENGTH(<ds.\"F\">)-3,4)]",
    u"[MaskText('N010.2', Runden(X * 1.19, 2))] { (* // ' \" # $1F 1.5E3 [a, b] x[1]",
};

// mutate inserts these characters: the language's punctuation, whitespace including both line
// breaks, digits and non-ASCII letters. The std::size - 1 below excludes the terminating zero.
const char16_t kAlphabet[] = u"[]<>()'\"#.,;:=+-*/{}$ \r\n\t0123456789aZ_&^@!?äЖ";

QString mutate(QString text, std::mt19937& rng) {
    // Each text gets one to six edits. pos ranges over 0..n, so an insertion may append at the
    // end. The edits insert one character, delete up to 8, copy a slice of up to 20 from
    // elsewhere, overwrite one character (pos clamped to n - 1) or cut the text off at pos. On an
    // empty text the edits that need a character do nothing.
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits; ++e) {
        const int n = text.size();
        const int pos = n ? static_cast<int>(rng() % (n + 1)) : 0;
        switch (rng() % 5) {
        case 0:
            text.insert(pos, QChar(kAlphabet[rng() % (std::size(kAlphabet) - 1)]));
            break;
        case 1:
            if (n) text.remove(pos, 1 + static_cast<int>(rng() % 8));
            break;
        case 2:
            if (n) {
                const int from = static_cast<int>(rng() % n);
                text.insert(pos, text.mid(from, 1 + static_cast<int>(rng() % 20)));
            }
            break;
        case 3:
            if (n)
                text[std::min(pos, n - 1)] = QChar(kAlphabet[rng() % (std::size(kAlphabet) - 1)]);
            break;
        default:
            text = text.left(pos); // cut off
        }
    }
    return text;
}

void checkPosition(const EScriptSyntaxError& e, const QString& text) {
    // \r and \n are counted separately, so a CRLF counts as two breaks and the line bound is loose
    // for such texts. A column may lie one past the last character, for errors at the end of
    // input.
    const int lines = static_cast<int>(text.count(u'\n') + text.count(u'\r')) + 1;
    EXPECT_GE(e.line(), 1) << e.what();
    EXPECT_LE(e.line(), lines) << e.what();
    EXPECT_GE(e.column(), 1) << e.what();
    EXPECT_LE(e.column(), text.size() + 1) << e.what();
}

TEST(ScriptFuzzTest, MutatedTextsGiveResultsOrPositionedErrors) {
    // A fixed seed makes the 4000 rounds the same on every run, so a failure appears again on
    // rerun.
    std::mt19937 rng(20240305);
    fake::FakeHost host;
    host.system.insert(QStringLiteral("PAGE#"), Variant(1));
    host.variables.insert(QStringLiteral("X"), Variant(2.5));
    int parsed = 0, failed = 0;
    // Seeds rotate by round, and round % 3 picks the mode: parse as a program; parse as a memo and
    // evaluate; or parse the text without its first character as an expression and evaluate.
    for (int round = 0; round < 4000; ++round) {
        const QString seed = QString::fromUtf16(kSeeds[round % std::size(kSeeds)]);
        const QString text = mutate(seed, rng);
        try {
            switch (round % 3) {
            case 0:
                ScriptProgram::parse(text);
                break;
            case 1: {
                const MemoText memo = MemoText::parse(text);
                ScriptContext context(&host);
                // A run-time error is accepted if it carries a message. A syntax error goes to the
                // outer handler, and any other exception escapes and fails the test.
                try {
                    context.evaluate(memo);
                } catch (const EScriptRuntimeError& e) {
                    EXPECT_FALSE(e.message().isEmpty());
                }
                break;
            }
            default: {
                const auto e = ScriptExpression::parse(text.mid(1));
                ScriptContext context(&host);
                try {
                    context.evaluate(e);
                } catch (const EScriptRuntimeError& err) {
                    EXPECT_FALSE(err.message().isEmpty());
                }
            }
            }
            ++parsed;
        } catch (const EScriptSyntaxError& e) {
            ++failed;
            // Expression mode parsed text.mid(1), so the position is checked against that same
            // shortened text.
            checkPosition(e, round % 3 == 2 ? text.mid(1) : text);
        }
    }
    // the mutations must exercise both outcomes
    EXPECT_GT(parsed, 100);
    EXPECT_GT(failed, 100);
}

// Each text nests or chains far beyond what the parser accepts, including flat chains such as
// 1+1+... and a.b.b..., so each must end in a syntax error with a valid position. A successful
// parse counts as a failure.
TEST(ScriptFuzzTest, DeepNestingIsAnErrorNotACrash) {
    const QString expressions[] = {
        QString(5000, u'(') + QStringLiteral("1"),
        QString(5000, u'[') + QStringLiteral("1"),
        QString(3000, u'-') + QStringLiteral("1"),
        QStringLiteral("1") + QStringLiteral("+1").repeated(100000),
        QStringLiteral("1") + QStringLiteral(" and 1").repeated(100000),
        QStringLiteral("a") + QStringLiteral(".b").repeated(100000),
        QString(5000, u'<') + QStringLiteral("a") + QString(5000, u'>'),
    };
    for (const QString& text : expressions) {
        try {
            ScriptExpression::parse(text);
            ADD_FAILURE() << "parsed " << text.left(20).toStdString();
        } catch (const EScriptSyntaxError& e) {
            checkPosition(e, text);
        }
    }
    // These programs are deep and also unterminated, so any syntax error passes. What is checked
    // is that parsing ends with a positioned error instead of crashing.
    const QString programs[] = {
        QStringLiteral("begin ") + QStringLiteral("if 1 then ").repeated(3000),
        QStringLiteral("begin ") + QStringLiteral("begin ").repeated(3000),
        QStringLiteral("begin x := ") + QStringLiteral("f(").repeated(3000),
    };
    for (const QString& text : programs) {
        try {
            ScriptProgram::parse(text);
            ADD_FAILURE() << "parsed " << text.left(20).toStdString();
        } catch (const EScriptSyntaxError& e) {
            checkPosition(e, text);
        }
    }
}

} // namespace
