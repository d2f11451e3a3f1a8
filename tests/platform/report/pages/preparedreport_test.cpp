// Prepared reports: the file format round trip, strict reading of damaged files, the spill
// store with random access.
#include "platform/report/pages/pagecodec.h"
#include "sparsefile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <random>

namespace quandor::pages {
namespace {

Source src(const char* object, const char* band = "MasterData1") {
    return {QString::fromUtf8(object), QString::fromUtf8(band)};
}

Frame boxFrame() {
    Frame f;
    f.sides = Frame::All;
    f.pen = {1.5, qRgb(0x20, 0x40, 0x60), PenStyle::DashDot};
    f.shadowWidth = 4;
    f.shadowColor = qRgba(1, 2, 3, 200);
    return f;
}

// One of every primitive kind, with non-default values in every field.
Page everyKind(int number) {
    Page p;
    p.paperWidth = 297;
    p.paperHeight = 210;
    p.orientation = Orientation::Landscape;
    p.margins = QMarginsF(9.5, 10.0013, 11, 12);
    p.paperSize = 256;
    p.number = number;
    p.total = 99;
    p.designPage = QStringLiteral("Seite1");

    Text t;
    t.rect = QRectF(37.7953, 10.25, 200, 18.9);
    t.lines = {QStringLiteral("Grüße aus Köln – ½ €"), QStringLiteral("Привет"),
               QStringLiteral("مرحبا 日本語 😀"), QString()};
    t.font = {QStringLiteral("Liberation Sans"), 8.5, true, true, true, true};
    t.color = qRgb(255, 0, 0);
    t.hAlign = HAlign::Block;
    t.vAlign = VAlign::Center;
    t.rotation = 90;
    t.wordWrap = false;
    t.htmlTags = true;
    t.frame = boxFrame();
    t.fill = {qRgb(1, 2, 3), qRgb(4, 5, 6), GradientStyle::Elliptic};
    t.padding = QMarginsF(2, 1, 2, 1);
    t.lineSpacing = 2;
    t.source = src("Memo1");
    p.items.push_back(t);

    Line l;
    l.line = QLineF(0, 0, 718.1107, 26.4567);
    l.pen = {0.5, qRgb(9, 9, 9), PenStyle::Double};
    l.source = src("Line1", "PageHeader1");
    p.items.push_back(l);

    for (ShapeKind k :
         {ShapeKind::Rectangle, ShapeKind::RoundRectangle, ShapeKind::Ellipse, ShapeKind::Triangle,
          ShapeKind::Diamond, ShapeKind::Diagonal1, ShapeKind::Diagonal2}) {
        Shape s;
        s.rect = QRectF(10, 20, 30, 40);
        s.kind = k;
        s.pen = {2, qRgb(7, 7, 7), PenStyle::Dot};
        s.fill = {qRgb(200, 200, 0), kNoColor, GradientStyle::None};
        s.curve = 5;
        s.source = src("Shape1");
        p.items.push_back(s);
    }

    Picture pic;
    pic.rect = QRectF(1, 2, 3, 4);
    pic.image = QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 16);
    pic.stretch = false;
    pic.keepAspect = true;
    pic.center = true;
    pic.frame = boxFrame();
    pic.source = src("Picture1", "ReportTitle1");
    p.items.push_back(pic);

    Barcode b;
    b.rect = QRectF(50, 60, 103, 34.0157578);
    for (int i = 0; i < 30; ++i)
        b.modules.push_back(QRectF(50 + i * 3, 60, 1 + i % 3, 25));
    b.color = qRgb(0, 0, 128);
    b.text = QStringLiteral("4006381333931");
    b.textRect = QRectF(50, 85, 103, 9);
    b.font.family = QStringLiteral("Liberation Mono");
    b.source = src("BarCode1");
    p.items.push_back(b);

    CheckBox c;
    c.rect = QRectF(5, 5, 12, 12);
    c.checked = true;
    c.mark = CheckMark::Cross;
    c.color = qRgb(0, 128, 0);
    c.frame = boxFrame();
    c.source = src("CheckBox1");
    p.items.push_back(c);

    Placeholder ph;
    ph.rect = QRectF(0, 100, 300, 200);
    ph.className = QStringLiteral("TfrxChartView");
    ph.source = src("Chart1");
    p.items.push_back(ph);
    return p;
}

// A page of an ordinary list: a header line and rows of texts.
Page listPage(int number, int total) {
    Page p;
    p.number = number;
    p.total = total;
    for (int row = 0; row < 40; ++row) {
        Text t;
        t.rect = QRectF(37.8, 40 + row * 18.9, 300, 18.9);
        t.lines = {QStringLiteral("Zeile %1 auf Seite %2").arg(row).arg(number)};
        t.source = src("MemoZeile");
        p.items.push_back(t);
    }
    Line l;
    l.line = QLineF(37.8, 38, 756, 38);
    p.items.push_back(l);
    return p;
}

// More distinct names (objects, bands, fonts) than a page usually has, repeated out of order.
Page manyNames() {
    Page p;
    for (int i = 0; i < 120; ++i) {
        Text t;
        t.lines = {QString::number(i)};
        t.font.family = QStringLiteral("Schrift %1").arg(i % 23);
        t.source = {QStringLiteral("Memo%1").arg(i * 7 % 41), QStringLiteral("Band%1").arg(i % 5)};
        p.items.push_back(t);
    }
    return p;
}

PreparedReport withInfoAndOutline(PreparedReport r) {
    r.info() = {QStringLiteral("Rechnung"), QStringLiteral("Jürgen Ölmann"),
                QStringLiteral("Thema"),    QStringLiteral("a, b"),
                QStringLiteral("Quandor"),  QDateTime::fromMSecsSinceEpoch(1700000000123)};
    OutlineNode kunde{QStringLiteral("Kunde Müller"), 0, 120.5, {}};
    kunde.children.push_back({QStringLiteral("Rechnung 4711"), r.pageCount() - 1, 300, {}});
    r.outline().children.push_back(kunde);
    r.outline().children.push_back({QStringLiteral("Zusammenfassung"), 0, 0, {}});
    return r;
}

struct Case {
    const char* name;
    PreparedReport (*make)();
};

const Case kCases[] = {
    {"Empty", [] { return PreparedReport(); }},
    {"EveryKind",
     [] {
         PreparedReport r;
         r.addPage(everyKind(1));
         return withInfoAndOutline(std::move(r));
     }},
    {"EmptyPageAndDefaults",
     [] {
         PreparedReport r;
         r.addPage(Page());
         r.addPage(everyKind(2));
         return r;
     }},
    {"ManyNames",
     [] {
         PreparedReport r;
         r.addPage(manyNames());
         r.addPage(listPage(2, 2));
         return r;
     }},
    {"TwoThousandPages",
     [] {
         PreparedReport r;
         for (int i = 1; i <= 2000; ++i)
             r.addPage(i % 500 == 0 ? everyKind(i) : listPage(i, 2000));
         return withInfoAndOutline(std::move(r));
     }},
};

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, WrittenAndReadBackEqual) {
    const PreparedReport original = GetParam().make();
    const QByteArray bytes = original.toBytes();
    PreparedReport back;
    back.loadFromBytes(bytes, QStringLiteral("mem"));
    EXPECT_TRUE(back == original);
    EXPECT_EQ(back.pageCount(), original.pageCount());
    EXPECT_EQ(back.toBytes(), bytes);

    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("bericht.qpr"));
    original.saveToFile(path);
    PreparedReport fromFile(64 * 1024); // through the spill store as well
    fromFile.loadFromFile(path);
    EXPECT_TRUE(fromFile == original);
}

INSTANTIATE_TEST_SUITE_P(Reports, RoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Texts are stored as Qt writes them in UTF-8, lone surrogate halves included.
TEST(PreparedReportFile, TextsAreStoredAsUtf8) {
    const QString cases[] = {
        QStringLiteral("Zeile 17"),
        QStringLiteral("Grüße, Straße"),
        QString(QChar(0x7F)) + QChar(0x80) + QChar(0x7FF) + QChar(0x800) + QChar(0xFFFD) +
            QChar(0xFFFF),
        QStringLiteral("€ 12,50 – 日本語"),
        QStringLiteral("😀 und 𝄞"),
        QStringLiteral("allein ") + QChar(0xD800) + QStringLiteral(" und ") + QChar(0xDC00),
        QString(QChar(0xDBFF)),
    };
    for (const QString& text : cases) {
        Page p;
        Text t;
        t.lines = {text};
        p.items.push_back(t);
        const QByteArray utf8 = text.toUtf8();
        ASSERT_LT(utf8.size(), 0x80);
        const QByteArray stored = char(utf8.size()) + utf8;
        EXPECT_TRUE(codec::encodePage(p).contains(stored)) << text.toStdString();
        EXPECT_EQ(codec::pageRecord(p), codec::record(codec::Tag::Page, codec::encodePage(p)));
    }
}

TEST(PreparedReport, EqualityNoticesChangedTextsAndOutline) {
    PreparedReport a, b;
    a.addPage(everyKind(1));
    Page changed = everyKind(1);
    std::get<Text>(changed.items[0]).lines[1] = QStringLiteral("Пока");
    b.addPage(changed);
    EXPECT_FALSE(a == b);
    b.replacePage(0, everyKind(1));
    EXPECT_TRUE(a == b);
    b.outline().children.push_back({QStringLiteral("x"), 0, 0, {}});
    EXPECT_FALSE(a == b);
}

TEST(PreparedReport, KindTagMatchesVariant) {
    const Page p = everyKind(1);
    EXPECT_EQ(kindOf(p.items[0]), ItemKind::Text);
    EXPECT_EQ(kindOf(p.items[1]), ItemKind::Line);
    EXPECT_EQ(kindOf(p.items[2]), ItemKind::Shape);
    EXPECT_EQ(kindOf(p.items[9]), ItemKind::Picture);
    EXPECT_EQ(kindOf(p.items[10]), ItemKind::Barcode);
    EXPECT_EQ(kindOf(p.items[11]), ItemKind::CheckBox);
    EXPECT_EQ(kindOf(p.items[12]), ItemKind::Placeholder);
}

// ---------------------------------------------------------------- damaged files

QByteArray smallFile() {
    PreparedReport r;
    r.addPage(everyKind(1));
    return withInfoAndOutline(std::move(r)).toBytes();
}

TEST(PreparedReportFile, TruncatedAtEveryOffsetIsAClearError) {
    const QByteArray bytes = smallFile();
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        PreparedReport r;
        r.addPage(Page());
        try {
            r.loadFromBytes(bytes.left(n), QStringLiteral("kurz.qpr"));
            ADD_FAILURE() << "no error at length " << n;
        } catch (const EPagesError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("kurz.qpr"))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("unvollständig")) ||
                        e.message().contains(QStringLiteral("keine vorbereiteten Seiten")))
                << n << ": " << e.what();
        }
        EXPECT_EQ(r.pageCount(), 0); // nothing half-read is left behind
    }
}

TEST(PreparedReportFile, FlippedBytesGiveAnErrorOrAnEqualReport) {
    const QByteArray bytes = smallFile();
    PreparedReport original;
    original.loadFromBytes(bytes);
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<qsizetype> at(0, bytes.size() - 1);
    std::uniform_int_distribution<int> mask(1, 255), flips(1, 4);
    int errors = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = bytes;
        for (int k = flips(rng); k > 0; --k) {
            const qsizetype i = at(rng);
            damaged[i] = static_cast<char>(damaged[i] ^ mask(rng));
        }
        PreparedReport r;
        try {
            r.loadFromBytes(damaged, QStringLiteral("kaputt.qpr"));
            EXPECT_TRUE(r == original) << "round " << round;
        } catch (const EPagesError& e) {
            ++errors;
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Die Datei 'kaputt.qpr'")))
                << e.what();
        }
    }
    EXPECT_GT(errors, 2900); // the checksums catch practically every change
}

TEST(PreparedReportFile, ForeignAndNewerFilesAreRefusedByName) {
    struct {
        QByteArray bytes;
        const char* expected;
    } cases[] = {
        {QByteArray(), "enthält keine vorbereiteten Seiten"},
        {"<?xml version=\"1.0\"?><TfrxReport/>", "enthält keine vorbereiteten Seiten"},
        {QByteArray("QDRPAGES\x02\x00", 10) + smallFile().mid(10), "hat das Format 2"},
    };
    for (const auto& c : cases) {
        PreparedReport r;
        try {
            r.loadFromBytes(c.bytes, QStringLiteral("fremd.qpr"));
            ADD_FAILURE() << c.expected;
        } catch (const EPagesError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected))) << e.what();
        }
    }
}

TEST(PreparedReportFile, FileBeyondTheSizeLimitIsRefusedUnread) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("riesig.qpr"));
    ASSERT_TRUE(testing::MakeSparseFile(path, smallFile(), codec::kMaxFileSize + 1));
    PreparedReport r;
    EXPECT_THAT([&] { r.loadFromFile(path); },
                ::testing::ThrowsMessage<EPagesError>(::testing::AllOf(
                    ::testing::HasSubstr(path.toStdString()), ::testing::HasSubstr("zu groß"))));
}

// Lengths are checked against the bytes that remain before anything is allocated, also
// when the checksum is right.
TEST(PreparedReportFile, HugeLengthsWithValidChecksumAreRefused) {
    using namespace codec;
    // header, information and outline of an empty report, without its end record
    const QByteArray whole = PreparedReport().toBytes();
    const QByteArray start = whole.left(whole.size() - (kRecordHeaderSize + 4));

    auto pageWith = [](const QByteArray& tail) {
        QByteArray payload(8 * 2 + 1 + 8 * 4 + 4 * 3, '\0'); // geometry, numbers
        payload.append(tail);
        return record(Tag::Page, payload);
    };
    const QByteArray hugeCount("\0\0\0\0\xF0\xFF\xFF\xFF", 8); // design page "", items 4 G
    const QByteArray hugeString("\xF0\xFF\xFF\x7F", 4);        // design page of 2 GB
    QByteArray hugeRecord;
    hugeRecord.append(char(Tag::Page)).append("\xFF\xFF\xFF\xFF\0\0\0\0", 8);
    // a record longer than the file: refused at load
    PreparedReport r;
    EXPECT_THROW(r.loadFromBytes(start + hugeRecord, QStringLiteral("gross.qpr")), EPagesError);
    EXPECT_EQ(r.pageCount(), 0);
    // huge counts inside a page: refused when the page is read
    const QByteArray onePage("\x01\0\0\0", 4); // the end record's page count
    for (const QByteArray& tail : {hugeCount, hugeString}) {
        PreparedReport p;
        p.loadFromBytes(start + pageWith(tail) + record(Tag::End, onePage),
                        QStringLiteral("gross.qpr"));
        EXPECT_THROW(p.page(0), EPagesError);
    }
}

// ---------------------------------------------------------------- spill store

TEST(PreparedReportSpill, KeepsAtMostTheLimitAndReadsAnyPageBack) {
    const qint64 limit = 100 * 1024;
    PreparedReport r(limit);
    for (int i = 1; i <= 2000; ++i) {
        r.addPage(listPage(i, 2000));
        ASSERT_LE(r.bytesInMemory(), limit);
    }
    EXPECT_EQ(r.pageCount(), 2000);
    EXPECT_LT(r.pagesInMemory(), 100);
    EXPECT_GT(r.pagesInMemory(), 0);
    // the first pages stay in memory: the same page each time, not read back again
    const auto first = r.page(0);
    EXPECT_TRUE(*r.page(1499) == listPage(1500, 2000));
    EXPECT_EQ(r.page(0), first);
    EXPECT_TRUE(*r.page(0) == listPage(1, 2000));
    EXPECT_TRUE(*r.page(1999) == listPage(2000, 2000));

    // a spilled page replaced comes back into memory with its new content
    r.replacePage(10, everyKind(11));
    EXPECT_TRUE(*r.page(10) == everyKind(11));
    EXPECT_LE(r.bytesInMemory(), limit);

    // saved and loaded without a limit: the same report
    PreparedReport all;
    all.loadFromBytes(r.toBytes());
    EXPECT_TRUE(all == r);
    EXPECT_EQ(all.pagesInMemory(), 0); // they stay in the loaded bytes

    r.clear();
    EXPECT_EQ(r.pageCount(), 0);
    EXPECT_EQ(r.bytesInMemory(), 0);
}

// A loaded file's pages stay in its bytes, nothing is decoded or spilled; every page reads back
// equal, also after the caller's bytes are gone, and in any order.
TEST(PreparedReportLoad, PagesStayInTheFileUntilRead) {
    PreparedReport all;
    for (int i = 1; i <= 300; ++i)
        all.addPage(i % 100 == 0 ? everyKind(i) : listPage(i, 300));
    PreparedReport r(64 * 1024);
    {
        const QByteArray bytes = all.toBytes();
        r.loadFromBytes(bytes, QStringLiteral("liste.qpr"));
    }
    EXPECT_EQ(r.pageCount(), 300);
    EXPECT_EQ(r.pagesInMemory(), 0);
    EXPECT_EQ(r.bytesInMemory(), 0);
    for (int i : {299, 0, 99, 150, 0})
        EXPECT_TRUE(*r.page(i) == *all.page(i)) << i;
    EXPECT_TRUE(r == all);
    // a page replaced after loading is the new one, the others still come from the file
    r.replacePage(150, everyKind(151));
    EXPECT_TRUE(*r.page(150) == everyKind(151));
    EXPECT_TRUE(*r.page(151) == *all.page(151));
}

// Damage inside one page's record leaves the structure whole: the file loads, that page gives
// a clear error naming the file, the other pages read fine.
TEST(PreparedReportLoad, PageDamagedInsideIsAnErrorWhenRead) {
    PreparedReport original;
    for (int i = 1; i <= 3; ++i)
        original.addPage(everyKind(i));
    const QByteArray bytes = original.toBytes();
    const qsizetype pageSize =
        codec::record(codec::Tag::Page, codec::encodePage(everyKind(2))).size();
    // the second page record ends where the third starts, before the end record
    const qsizetype end = bytes.size() - (codec::kRecordHeaderSize + 4);
    const qsizetype third = end - pageSize, second = third - pageSize;
    struct {
        const char* name;
        qsizetype at; // a byte flipped in the second page's record
        const char* expected;
    } cases[] = {
        {"payload", second + codec::kRecordHeaderSize + 40, "beschädigt"},
        {"checksum", second + 6, "beschädigt"},
    };
    QTemporaryDir tmp;
    for (const auto& c : cases) {
        QByteArray damaged = bytes;
        damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x5A);
        const QString path = tmp.filePath(QStringLiteral("kaputt.qpr"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();
        PreparedReport fromBytes, fromFile;
        fromBytes.loadFromBytes(damaged, path);
        fromFile.loadFromFile(path);
        for (PreparedReport* r : {&fromBytes, &fromFile}) {
            ASSERT_EQ(r->pageCount(), 3) << c.name;
            EXPECT_THAT(
                [&] { r->page(1); },
                ::testing::ThrowsMessage<EPagesError>(::testing::AllOf(
                    ::testing::HasSubstr(path.toStdString()), ::testing::HasSubstr(c.expected),
                    ::testing::HasSubstr(QString::number(second).toStdString()))))
                << c.name;
            EXPECT_TRUE(*r->page(0) == everyKind(1)) << c.name;
            EXPECT_TRUE(*r->page(2) == everyKind(3)) << c.name;
        }
    }
}

// The loaded file is read on demand: cut short behind the report's back, a page gives a clear
// error, no crash; replaced by a save, the report keeps reading what it loaded.
TEST(PreparedReportLoad, FileChangedAfterLoading) {
    PreparedReport original;
    for (int i = 1; i <= 3; ++i)
        original.addPage(listPage(i, 3));
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("liste.qpr"));
    original.saveToFile(path);
    PreparedReport r;
    r.loadFromFile(path);
    PreparedReport other;
    other.addPage(everyKind(1));
    other.saveToFile(path);
    EXPECT_TRUE(r == original);

    r.loadFromFile(path);
    ASSERT_TRUE(QFile::resize(path, 20));
    EXPECT_THAT([&] { r.page(0); },
                ::testing::ThrowsMessage<EPagesError>(::testing::HasSubstr("unvollständig")));
}

// A page whose footer waits for the page count, "Seite n von " and the mark.
Page countedPage(int number) {
    Page p = listPage(number, number);
    Text footer;
    footer.rect = QRectF(37.8, 1000, 300, 18.9);
    footer.lines = {QStringLiteral("Seite %1 von ").arg(number) + QChar(kPageCountMark),
                    QChar(kPageCountMark) + QStringLiteral(" Seiten")};
    footer.hAlign = HAlign::Right;
    footer.pageCount = true;
    p.items.push_back(footer);
    return p;
}

QStringList footerOf(const Page& page) {
    const Text& t = std::get<Text>(page.items.back());
    EXPECT_FALSE(t.pageCount);
    return t.lines;
}

// The count is put in wherever the page is: in memory, in the spill file, in a saved file;
// until a total is set a page shows its own.
TEST(PreparedReportPageCount, PagesShowTheTotalSetForThem) {
    PreparedReport r(64 * 1024);
    for (int i = 1; i <= 300; ++i)
        r.addPage(countedPage(i <= 120 ? i : i - 120));
    ASSERT_LT(r.pagesInMemory(), 300);
    ASSERT_GT(r.pagesInMemory(), 0);
    EXPECT_EQ(footerOf(*r.page(0)), (QStringList{"Seite 1 von 1", "1 Seiten"}));
    EXPECT_EQ(footerOf(*r.page(299)), (QStringList{"Seite 180 von 180", "180 Seiten"}));

    // two numberings: 120 pages, then 180
    r.setPageTotal(0, 119, 120);
    r.setPageTotal(120, 299, 180);
    for (int i : {0, 50, 119, 120, 200, 299}) {
        const auto page = r.page(i);
        const int number = i < 120 ? i + 1 : i - 119, total = i < 120 ? 120 : 180;
        EXPECT_EQ(page->total, total) << i;
        EXPECT_EQ(footerOf(*page),
                  (QStringList{QStringLiteral("Seite %1 von %2").arg(number).arg(total),
                               QStringLiteral("%1 Seiten").arg(total)}))
            << i;
    }
    // a saved file holds the filled texts
    PreparedReport saved;
    saved.loadFromBytes(r.toBytes());
    EXPECT_TRUE(saved == r);
    EXPECT_EQ(footerOf(*saved.page(299)), (QStringList{"Seite 180 von 180", "180 Seiten"}));
}

TEST(PreparedReportSpill, NewestPageStaysEvenAboveTheLimit) {
    PreparedReport r(1);
    r.addPage(everyKind(1));
    r.addPage(everyKind(2));
    r.addPage(everyKind(3));
    EXPECT_EQ(r.pagesInMemory(), 1);
    // an early page replaced comes back into memory and leaves it again, the newest stays
    r.replacePage(0, everyKind(4));
    EXPECT_EQ(r.pagesInMemory(), 1);
    for (int i : {0, 1, 2, 0})
        EXPECT_TRUE(*r.page(i) == everyKind(i == 0 ? 4 : i + 1)) << i;
}

} // namespace
} // namespace quandor::pages
