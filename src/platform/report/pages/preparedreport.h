#pragma once

#include "platform/report/pages/preparedpage.h"
#include "platform/rtl/exception.h"

#include <QDateTime>
#include <memory>
#include <set>

class QIODevice;
class QTemporaryFile;

namespace quandor::pages {

// A prepared-report file or spill file that cannot be read: foreign, truncated, damaged.
class EPagesError : public Exception {
  public:
    using Exception::Exception;
};

// An entry of the outline tree; the root's children are the top-level entries.
struct OutlineNode {
    QString text;
    int page = 0; // page index, from 0
    double y = 0; // report units from the top of the page
    std::vector<OutlineNode> children;
    bool operator==(const OutlineNode&) const = default;
};

struct DocumentInfo {
    QString title, author, subject, keywords, creator;
    QDateTime created;
    bool operator==(const DocumentInfo&) const = default;
};

// The pages of a report run in order, with the outline and the document information.
// With a memory limit, the first pages stay in memory up to it; beyond it, a page moves to a
// temporary spill file when the next one comes (the newest page always stays in memory) and is
// read back on demand, by index. So the pages a viewer shows first are at hand, and a page is
// written while it is still in the processor's cache. The pages of a loaded file stay in it
// and are decoded when asked for.
class PreparedReport {
  public:
    static constexpr qint64 kNoLimit = -1;

    explicit PreparedReport(qint64 memoryLimit = kNoLimit);
    ~PreparedReport();
    PreparedReport(PreparedReport&&) noexcept;
    PreparedReport& operator=(PreparedReport&&) noexcept;

    DocumentInfo& info() { return m_info; }
    const DocumentInfo& info() const { return m_info; }
    OutlineNode& outline() { return m_outline; }
    const OutlineNode& outline() const { return m_outline; }

    int pageCount() const { return static_cast<int>(m_slots.size()); }
    // Raises EPagesError when a spilled or loaded page cannot be read back (a file damaged
    // inside a page is refused here, not at load). Texts that print the page count show it:
    // the total set for the page, else the page's own.
    std::shared_ptr<const Page> page(int index) const;
    void addPage(Page page);
    void replacePage(int index, Page page);
    // The page count printed on pages first..last, once a report run knows it (the pages of
    // one numbering: the whole report, or a group's pages that restart their numbers).
    void setPageTotal(int first, int last, int total);
    // No pages, no outline, no document information; the spill file is removed.
    void clear();

    qint64 memoryLimit() const { return m_limit; }
    // Memory the pages held in memory take, estimated (counted only with a memory limit).
    qint64 bytesInMemory() const { return m_bytesInMemory; }
    int pagesInMemory() const;

    // The file format (see README): header, document information, outline, pages, end.
    QByteArray toBytes() const;
    // Replaces the contents; raises EPagesError naming `fileName` for a foreign or truncated
    // file or one whose record structure, document information or outline is damaged. Page
    // records are only located: the report keeps the bytes (shared, not copied) and decodes
    // a page when it is read.
    void loadFromBytes(const QByteArray& bytes, const QString& fileName = QString());
    // Written through a temporary file that replaces the target only when complete.
    void saveToFile(const QString& fileName) const;
    // As loadFromBytes; the file stays open and pages are read from it on demand (a file
    // replaced by saving keeps its old contents open here).
    void loadFromFile(const QString& fileName);

    // Same document information, outline and pages.
    bool operator==(const PreparedReport& other) const;

  private:
    struct Slot {
        std::shared_ptr<Page> page; // null while spilled
        qint64 bytes = 0;           // memory it takes, with a memory limit
        qint64 offset = -1;         // its record while not in memory: in the spill file,
        bool inLoaded = false;      // or in the loaded file
        int total = -1;             // set by setPageTotal; -1: the page's own
        bool pageCount = false;     // the page in memory has texts waiting for the page count
    };
    void enforceLimit();
    void spill(Slot& slot);
    void writeSpilled() const;
    void load(std::unique_ptr<QIODevice> device, const QString& fileName);

    qint64 m_limit;
    DocumentInfo m_info;
    OutlineNode m_outline;
    std::vector<Slot> m_slots;
    qint64 m_bytesInMemory = 0;
    std::set<size_t> m_inMemory; // the slots whose page is in memory
    std::unique_ptr<QTemporaryFile> m_spill;
    qint64 m_spillEnd = 0;
    // records not yet written, ending at m_spillEnd: written in large pieces, and before any
    // page is read back
    mutable QByteArray m_spillPending;
    std::unique_ptr<QIODevice> m_loaded; // the file the report was loaded from
    QString m_loadedName;
    mutable std::shared_ptr<const Page> m_lastRead; // the page read back last
    mutable int m_lastReadIndex = -1;
};

} // namespace quandor::pages
