/*
 * Builds an incremental PDF update that adds a document information dictionary, using the trailer
 * found at the end of bytes already written, and records those bytes as they pass through to a
 * target device. TailRecorder keeps a bounded copy of the last bytes and a count of all bytes,
 * which are the tail and size that pdfInfoUpdate needs; the bytes it returns go after them.
 */
#include "pdfinfo.h"

#include <QRegularExpression>

namespace quandor::exporting {

namespace {

// A PDF text string in UTF-16BE with byte order mark, written as hex.
QByteArray pdfText(const QString& text) {
    // Example: "Ab" becomes FE FF 00 41 00 62 and is written as "<feff00410062>"; characters
    // beyond 16 bits already sit in QString as surrogate pairs.
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return '<' + bytes.toHex() + '>';
}

} // namespace

QByteArray pdfInfoUpdate(const QByteArray& tail, qint64 size, const QString& title,
                         const QString& author, const QString& creator) {
    // The pattern must reach the end of the tail; it captures the trailer dictionary and the
    // startxref offset.
    static const QRegularExpression trailer(
        QStringLiteral(R"(trailer\s*<<(.*?)>>\s*startxref\s*(\d+)\s*%%EOF\s*$)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression sizeKey(QStringLiteral(R"(/Size\s+(\d+))"));
    static const QRegularExpression rootKey(QStringLiteral(R"(/Root\s+(\d+\s+\d+\s+R))"));
    const QString text = QString::fromLatin1(tail);
    const auto t = trailer.match(text);
    if (!t.hasMatch()) return {};
    const auto s = sizeKey.match(t.captured(1));
    const auto r = rootKey.match(t.captured(1));
    if (!s.hasMatch() || !r.hasMatch()) return {};
    // The old /Size is the first unused object number, so it becomes the new information object.
    const int object = s.captured(1).toInt();
    QByteArray out = "\n";
    // Offsets count the leading newline: with size 1000 the object starts at byte 1001.
    const qint64 objectOffset = size + out.size();
    out += QByteArray::number(object) + " 0 obj\n<<";
    if (!title.isEmpty()) out += " /Title " + pdfText(title);
    if (!author.isEmpty()) out += " /Author " + pdfText(author);
    if (!creator.isEmpty()) out += " /Creator " + pdfText(creator);
    out += " >>\nendobj\n";
    const qint64 xrefOffset = size + out.size();
    out += "xref\n" + QByteArray::number(object) + " 1\n" +
           QByteArray::number(objectOffset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(object + 1) + " /Root " +
           r.captured(1).toLatin1() + " /Info " + QByteArray::number(object) + " 0 R /Prev " +
           t.captured(2).toLatin1() + " >>\nstartxref\n" + QByteArray::number(xrefOffset) +
           "\n%%EOF\n";
    return out;
}

TailRecorder::TailRecorder(QIODevice& target) : m_target(target) {
    open(QIODevice::WriteOnly);
}

qint64 TailRecorder::writeData(const char* data, qint64 len) {
    const qint64 n = m_target.write(data, len);
    // A short write marks the recorder failed and returns -1, so QIODevice reports an error to its
    // caller.
    if (n != len) {
        m_failed = true;
        setErrorString(m_target.errorString());
        return -1;
    }
    m_written += n;
    m_tail.append(data, n);
    constexpr qsizetype keep = 4096;
    // The tail grows to 8192 bytes and is then cut back to the last 4096, so it is trimmed in
    // batches rather than on every write.
    if (m_tail.size() > 2 * keep) m_tail.remove(0, m_tail.size() - keep);
    return n;
}

} // namespace quandor::exporting
