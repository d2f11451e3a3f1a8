#pragma once
// What the kill tests write: each writer puts one of two versions of its file in place
// through the program's own code, large enough that a kill often lands inside the write.

#include <QString>
#include <QStringList>

namespace quandor::killtest {

enum class Writer { Post, Report, Settings, Pages, ErrorFile, Run };

const QStringList& WriterNames(); // "post", "report", ... in enum order
Writer WriterByName(const QString& name);

// The file the writer replaces inside `folder`.
QString TargetFile(Writer writer, const QString& folder);
// Puts what the writes start from in place (the settings file's other sections).
void Prepare(Writer writer, const QString& folder);
// Writes version 0 or 1 of the file through the program's writer.
void WriteVersion(Writer writer, const QString& folder, int version);
// Reads the file back with the program's reader; the German message when it cannot.
QString ReadBack(Writer writer, const QString& fileName);
// What tells the versions apart: the bytes; for the report run's PDF (whose bytes differ in
// every run) its page count, title and text as poppler reads them, empty when it cannot.
QByteArray Fingerprint(Writer writer, const QString& fileName);

// The database of the post writer: every transaction inserts kRowsPerPost rows of one post.
constexpr int kRowsPerPost = 200;
void CreatePostDatabase(const QString& fileName);
// Posts until the process is killed (after the first post it prints "ready").
[[noreturn]] void PostForever(const QString& fileName);
struct PostCounts {
    int rows = 0;
    int posts = 0;
    int incomplete = 0; // posts with fewer or more rows than one transaction inserts
};
PostCounts CountPosts(const QString& fileName);

} // namespace quandor::killtest
