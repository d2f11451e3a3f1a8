#include "platform/report/pages/preparedreport.h"

#include "platform/report/pages/pagecodec.h"

#include <QDir>
#include <QTemporaryFile>
#include <algorithm>
#include <utility>

namespace quandor::pages {

namespace {

// Spilled pages go to the file in pieces of about this size (a page takes a few KB).
constexpr qsizetype kSpillChunk = 256 * 1024;

// What a page takes in memory, roughly: its items and the texts, images and bar modules they
// hold (names and fonts are shared with the design). Measured without encoding the page, so
// that pages which never leave memory are never encoded.
qint64 memoryOf(const Page& page) {
    qint64 bytes = sizeof(Page);
    for (const Item& item : page.items) {
        bytes += sizeof(Item);
        std::visit(
            [&](const auto& i) {
                using T = std::decay_t<decltype(i)>;
                if constexpr (std::is_same_v<T, Text>)
                    for (const QString& line : i.lines)
                        bytes += sizeof(QString) + 24 + 2 * line.size();
                else if constexpr (std::is_same_v<T, Picture>)
                    bytes += i.image.size();
                else if constexpr (std::is_same_v<T, Barcode>)
                    bytes +=
                        static_cast<qint64>(i.modules.size() * sizeof(QRectF)) + 2 * i.text.size();
            },
            item);
    }
    return bytes;
}

bool waitsForPageCount(const Page& page) {
    return std::any_of(page.items.begin(), page.items.end(), [](const Item& item) {
        const Text* t = std::get_if<Text>(&item);
        return t && t->pageCount;
    });
}

} // namespace

bool fillPageCount(Page& page) {
    bool filled = false;
    const QString count = QString::number(page.total);
    for (Item& item : page.items)
        if (Text* t = std::get_if<Text>(&item); t && t->pageCount) {
            for (QString& line : t->lines)
                line.replace(QChar(kPageCountMark), count);
            t->pageCount = false;
            filled = true;
        }
    return filled;
}

PreparedReport::PreparedReport(qint64 memoryLimit) : m_limit(memoryLimit) {}
PreparedReport::~PreparedReport() = default;
PreparedReport::PreparedReport(PreparedReport&&) noexcept = default;
PreparedReport& PreparedReport::operator=(PreparedReport&&) noexcept = default;

std::shared_ptr<const Page> PreparedReport::page(int index) const {
    const Slot& slot = m_slots.at(static_cast<size_t>(index));
    if (slot.page && !slot.pageCount) return slot.page;
    // spilled, or in memory with the page count still to put in: a filled copy
    if (m_lastReadIndex != index) {
        Page p = slot.page       ? *slot.page
                 : slot.inLoaded ? codec::readPageRecord(*m_loaded, slot.offset, m_loadedName)
                                 : (writeSpilled(), codec::readPageRecord(*m_spill, slot.offset,
                                                                          m_spill->fileName()));
        if (slot.total >= 0) p.total = slot.total;
        fillPageCount(p);
        m_lastRead = std::make_shared<const Page>(std::move(p));
        m_lastReadIndex = index;
    }
    return m_lastRead;
}

void PreparedReport::addPage(Page page) {
    Slot slot;
    if (m_limit != kNoLimit) slot.bytes = memoryOf(page);
    slot.pageCount = waitsForPageCount(page);
    slot.page = std::make_shared<Page>(std::move(page));
    m_bytesInMemory += slot.bytes;
    m_slots.push_back(std::move(slot));
    m_inMemory.insert(m_inMemory.end(), m_slots.size() - 1);
    enforceLimit();
}

void PreparedReport::replacePage(int index, Page page) {
    Slot& slot = m_slots.at(static_cast<size_t>(index));
    if (slot.page) m_bytesInMemory -= slot.bytes;
    if (m_lastReadIndex == index) m_lastReadIndex = -1, m_lastRead.reset();
    slot.bytes = m_limit != kNoLimit ? memoryOf(page) : 0;
    slot.total = -1;
    slot.pageCount = waitsForPageCount(page);
    slot.page = std::make_shared<Page>(std::move(page));
    slot.offset = -1; // the old record stays in its file unused
    slot.inLoaded = false;
    m_bytesInMemory += slot.bytes;
    m_inMemory.insert(static_cast<size_t>(index));
    enforceLimit();
}

void PreparedReport::setPageTotal(int first, int last, int total) {
    for (int i = std::max(0, first); i <= last && i < pageCount(); ++i) {
        Slot& slot = m_slots[static_cast<size_t>(i)];
        slot.total = total;
        if (m_lastReadIndex == i) m_lastReadIndex = -1, m_lastRead.reset();
        if (!slot.page || (slot.page->total == total && !slot.pageCount)) continue;
        // pages in memory get their count now, so that handing them out copies nothing
        if (slot.page.use_count() > 1) slot.page = std::make_shared<Page>(*slot.page);
        slot.page->total = total;
        fillPageCount(*slot.page);
        slot.pageCount = false;
    }
}

void PreparedReport::clear() {
    m_info = DocumentInfo();
    m_outline = OutlineNode();
    m_slots.clear();
    m_bytesInMemory = 0;
    m_inMemory.clear();
    m_spill.reset();
    m_spillEnd = 0;
    m_spillPending.clear();
    m_loaded.reset();
    m_loadedName.clear();
    m_lastRead.reset();
    m_lastReadIndex = -1;
}

int PreparedReport::pagesInMemory() const {
    return static_cast<int>(m_inMemory.size());
}

void PreparedReport::enforceLimit() {
    if (m_limit == kNoLimit) return;
    // latest first, but not the newest page: while a report runs, that is the page made just
    // before the newest, whose parts are still in the cache
    const size_t newest = m_slots.size() - 1;
    while (m_bytesInMemory > m_limit && m_inMemory.size() > 1) {
        auto latest = std::prev(m_inMemory.end());
        if (*latest == newest) --latest;
        spill(m_slots[*latest]);
        m_inMemory.erase(latest);
    }
}

void PreparedReport::spill(Slot& slot) {
    if (!m_spill) {
        m_spill = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                   QStringLiteral("/quandor-pages-XXXXXX"));
        if (!m_spill->open() || m_spill->write(codec::header()) != codec::kHeaderSize)
            throw EPagesError(
                QStringLiteral("Die Auslagerungsdatei für vorbereitete Seiten kann nicht angelegt "
                               "werden: %1")
                    .arg(m_spill->errorString()));
        m_spillEnd = codec::kHeaderSize;
    }
    const QByteArray record = codec::pageRecord(*slot.page);
    slot.offset = m_spillEnd;
    m_spillEnd += record.size();
    m_spillPending += record;
    if (m_spillPending.size() >= kSpillChunk) writeSpilled();
    slot.page.reset();
    m_bytesInMemory -= slot.bytes;
}

void PreparedReport::writeSpilled() const {
    if (m_spillPending.isEmpty()) return;
    // the end is kept here: asking the file for its size flushes it each time, and so does a
    // seek, which is needed only after a page was read back
    const qint64 offset = m_spillEnd - m_spillPending.size();
    if ((m_spill->pos() != offset && !m_spill->seek(offset)) ||
        m_spill->write(m_spillPending) != m_spillPending.size())
        throw EPagesError(
            QStringLiteral("Die Auslagerungsdatei '%1' kann nicht geschrieben werden: %2")
                .arg(m_spill->fileName(), m_spill->errorString()));
    m_spillPending.resize(0); // keeps its room
}

bool PreparedReport::operator==(const PreparedReport& other) const {
    if (!(m_info == other.m_info) || !(m_outline == other.m_outline) ||
        pageCount() != other.pageCount())
        return false;
    for (int i = 0; i < pageCount(); ++i)
        if (!(*page(i) == *other.page(i))) return false;
    return true;
}

} // namespace quandor::pages
