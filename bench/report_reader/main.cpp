// Report file reading: the catalogue's root-attribute reader against reading the same bytes
// raw, and a full load of a 50 MB report (time and peak memory).
#include "platform/report/io/reportfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace quandor;

namespace {

// Peak resident size of this process so far, in KB; it never goes down.
long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Bytes up to and including the '>' that ends the root start tag.
qint64 rootTagEnd(const QByteArray& data) {
    // Searches from the root start tag and tracks quotes, so a '>' inside an attribute value does
    // not end the tag: for <TfrxReport A="x>y"> the result is just past the final '>'. Without a
    // closing '>', the whole size comes back.
    qint64 i = data.indexOf("<TfrxReport");
    if (i < 0) i = data.indexOf("<inherited");
    char quote = 0;
    for (; i < data.size(); ++i) {
        const char c = data[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return data.size();
}

// Runs five rounds of calls calls and keeps the lowest mean ns per call, so rounds slowed by
// outside noise do not count.
template <typename F> double bestNsPerCall(int calls, F&& f) {
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < calls; ++i) f();
        best = std::min(best, double(t.nsecsElapsed()) / calls);
    }
    return best;
}

} // namespace

int main() {
    // the largest sample
    QString largest;
    qint64 largestSize = -1;
    // Picks the largest .fr3; with strict '>' the first of equal size wins. With no samples the
    // path stays empty, the open fails and main returns 1.
    for (const QFileInfo& fi : QDir(QStringLiteral(QUANDOR_SAMPLES_DIR "/fr3")).entryInfoList({QStringLiteral("*.fr3")}))
        if (fi.size() > largestSize) largest = fi.filePath(), largestSize = fi.size();
    QFile whole(largest);
    if (!whole.open(QIODevice::ReadOnly)) return 1;
    const qint64 headerBytes = rootTagEnd(whole.readAll());
    whole.close();

    // The volatile sink uses every result, so the timed calls cannot be dropped.
    volatile qint64 sink = 0;
    const int calls = 2000;
    // Opens the file on each call, as the catalogue reader has to, and reads exactly the root
    // start tag bytes.
    const double raw = bestNsPerCall(calls, [&] {
        QFile f(largest);
        f.open(QIODevice::ReadOnly);
        sink = sink + f.read(headerBytes).size();
    });
    const double catalogue = bestNsPerCall(calls, [&] {
        const ReportRootInfo info = ReadReportRootInfo(largest);
        sink = sink + info.author.size() + info.description.size();
    });
    const double full = bestNsPerCall(20, [&] {
        TfrxReport r;
        r.LoadFromFile(largest);
        sink = sink + r.PagesCount();
    });

    // a 50 MB report: a long script and many memos
    QTemporaryDir tmp;
    const QString big = tmp.filePath(QStringLiteral("big.fr3"));
    {
        // The script is 1000000 copies of a 21-byte piece, about 21 MB; memo lines are then added
        // until the buffer reaches 50 MiB.
        QByteArray b = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport ScriptText.Text=\"";
        b += QByteArray("x := x + 1;&#13;&#10;").repeated(1000000);
        b += "\">\n<TfrxReportPage Name=\"Page1\">\n<TfrxMasterData Name=\"MasterData1\">\n";
        const QByteArray memo =
            "<TfrxMemoView Name=\"M\" Left=\"1,5\" Top=\"2\" Width=\"3\" Height=\"4\" Text=\"[ds.&#34;F&#34;] Wert\"/>\n";
        while (b.size() < 50 * 1024 * 1024) b += memo;
        b += "</TfrxMasterData>\n</TfrxReportPage>\n</TfrxReport>\n";
        QFile f(big);
        f.open(QIODevice::WriteOnly);
        f.write(b);
    }
    // Because ru_maxrss is a peak, building the buffer above already raised it; the printed figure
    // is only how far loading pushes the peak beyond that, and it is 0 if loading stays below.
    const long rssBefore = peakRssKb();
    QElapsedTimer t;
    t.start();
    double bigSeconds = 0;
    {
        TfrxReport r;
        r.LoadFromFile(big);
        // Read before allObjects() and before r is destroyed, so neither is timed.
        bigSeconds = t.nsecsElapsed() / 1e9;
        sink = sink + r.allObjects().size();
    }
    const long rssAfter = peakRssKb();

    std::printf("largest_sample: %s (%lld bytes, root start tag %lld bytes)\n",
                qPrintable(QFileInfo(largest).fileName()), largestSize, headerBytes);
    std::printf("raw_header_read_us: %.2f\n", raw / 1000);
    std::printf("catalogue_read_us: %.2f\n", catalogue / 1000);
    std::printf("full_load_us: %.1f\n", full / 1000);
    std::printf("load_50mb_s: %.2f\n", bigSeconds);
    std::printf("load_50mb_peak_mb: %.0f\n", (rssAfter - std::min(rssBefore, rssAfter)) / 1024.0 + 0.0);
    std::printf("catalogue_vs_raw_ratio: %.2f (target <= 3)\n", catalogue / raw);
    return 0;
}
