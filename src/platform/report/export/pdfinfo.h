#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace quandor::exporting {

// Qt's PDF writer knows a title and a creator but no author. The document information a
// report gives is appended as an incremental update: a new information dictionary, an
// xref section for it and a trailer pointing at the previous one, as PDF readers expect.
// `tail` holds the last bytes written so far (at least the trailer and startxref), `size`
// the number of bytes written. Returns the bytes to append, empty when the tail is no PDF.
QByteArray pdfInfoUpdate(const QByteArray& tail, qint64 size, const QString& title,
                         const QString& author, const QString& creator);

// A device that forwards to another and remembers the last bytes written, so that the
// information update can be appended to a file that is written once, front to back.
class TailRecorder : public QIODevice {
  public:
    explicit TailRecorder(QIODevice& target);
    const QByteArray& tail() const { return m_tail; }
    qint64 written() const { return m_written; }
    // A write the target refused (the PDF writer does not report it itself).
    bool failed() const { return m_failed; }
    bool isSequential() const override { return true; }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

  private:
    QIODevice& m_target;
    QByteArray m_tail;
    qint64 m_written = 0;
    bool m_failed = false;
};

} // namespace quandor::exporting
