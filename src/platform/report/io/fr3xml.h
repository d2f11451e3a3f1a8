#pragma once

#include "platform/report/model/attributes.h"
#include "platform/rtl/exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace quandor {

// A report file that cannot be read as a report: not XML, another root, truncated, ...
class EReportError : public Exception {
  public:
    using Exception::Exception;
};

// An element of a report file.
class TfrxXMLItem {
  public:
    explicit TfrxXMLItem(QString name = QString()) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    TfrxXMLAttributes& attributes() { return m_attributes; }
    QString& mutableText() { return m_text; }
    const TfrxXMLAttributes& attributes() const { return m_attributes; }
    QString prop(const QString& name) const { return m_attributes.value(name); }
    // Character data inside the element (report files normally have none).
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    int count() const { return static_cast<int>(m_items.size()); }
    TfrxXMLItem* item(int i) const { return m_items[static_cast<size_t>(i)].get(); }
    TfrxXMLItem* add(const QString& name);
    void add(std::unique_ptr<TfrxXMLItem> item) { m_items.push_back(std::move(item)); }
    TfrxXMLItem* findItem(const QString& name) const; // first direct child with that element name
    std::unique_ptr<TfrxXMLItem> take(int i);

    bool operator==(const TfrxXMLItem& other) const;

  private:
    QString m_name;
    TfrxXMLAttributes m_attributes;
    QString m_text;
    std::vector<std::unique_ptr<TfrxXMLItem>> m_items;
};

// Reader and writer of report files. Reading accepts what real report folders contain:
// attribute values that are not UTF-8 despite the declaration (decoded per value with a
// single-byte code page), text after the root element (kept aside with a warning).
// Document type declarations are refused, so entity expansion can never run away.
class TfrxXMLDocument {
  public:
    // Far beyond real report files (the largest seen: 84 KB, elements 5 deep); a file past
    // them raises EReportError.
    static constexpr qint64 kMaxFileSize = 256LL << 20;
    static constexpr int kMaxDepth = 512;

    TfrxXMLDocument();

    TfrxXMLItem* root() const { return m_root.get(); }
    void setRoot(std::unique_ptr<TfrxXMLItem> root) { m_root = std::move(root); }
    std::unique_ptr<TfrxXMLItem> takeRoot() { return std::move(m_root); }

    // Raises EReportError naming the file and the position.
    void LoadFromFile(const QString& fileName);
    void LoadFromBytes(const QByteArray& data, const QString& fileName = QString());
    // Writes UTF-8 through a temporary file that replaces the target only when complete.
    void SaveToFile(const QString& fileName) const;
    QByteArray toBytes() const;

    const QStringList& warnings() const { return m_warnings; }
    // "\r\n" or "\n", as the file had it; used when writing.
    const QByteArray& lineEnd() const { return m_lineEnd; }
    void setLineEnd(const QByteArray& lineEnd) { m_lineEnd = lineEnd; }
    bool standalone() const { return m_standalone; }
    void setStandalone(bool standalone) { m_standalone = standalone; }
    // Whether any attribute value had to be decoded with the fallback code page.
    bool hadLegacyEncoding() const { return m_legacyEncoding; }
    // Text after the root element (designer settings some versions append); not written back.
    const QString& trailingText() const { return m_trailing; }

  private:
    std::unique_ptr<TfrxXMLItem> m_root;
    QStringList m_warnings;
    QByteArray m_lineEnd = "\r\n";
    bool m_standalone = true;
    bool m_legacyEncoding = false;
    QString m_trailing;
};

// The two root attributes the catalogue shows, read without parsing the rest of the file.
struct ReportRootInfo {
    QString author;
    QString description;
};
// Raises EReportError naming the file for a file that is not a report.
ReportRootInfo ReadReportRootInfo(const QString& fileName);

} // namespace quandor
