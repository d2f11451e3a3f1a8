#pragma once

#include <QByteArray>
#include <QString>
#include <cstring>
#include <vector>

namespace quandor {

// One attribute as written in the file: its name exactly as spelled and its decoded value.
struct TfrxXMLAttribute {
    QString name;
    QString value;
    bool operator==(const TfrxXMLAttribute&) const = default;
};

// Ordered attribute list with case-insensitive lookup (converted files write "Memo.text").
class TfrxXMLAttributes {
  public:
    int count() const { return static_cast<int>(m_items.size()); }
    const TfrxXMLAttribute& at(int i) const { return m_items[static_cast<size_t>(i)]; }
    TfrxXMLAttribute& at(int i) { return m_items[static_cast<size_t>(i)]; }
    const std::vector<TfrxXMLAttribute>& items() const { return m_items; }

    // Index of the attribute, exact spelling first, then ignoring case; -1 when absent.
    int indexOf(const QString& name) const;
    bool has(const QString& name) const { return indexOf(name) >= 0; }
    QString value(const QString& name, const QString& fallback = QString()) const;
    // Sets the value in place (keeping the spelling found) or appends a new attribute.
    void set(const QString& name, const QString& value);
    void append(const QString& name, const QString& value) { m_items.push_back({name, value}); }
    bool remove(const QString& name);
    void clear() { m_items.clear(); }
    bool operator==(const TfrxXMLAttributes&) const = default;

  private:
    std::vector<TfrxXMLAttribute> m_items;
};

// The text form of attribute values, shared by the file reader and the property stream
// (whose list entries use attribute syntax).
namespace fr3 {
// Decodes an attribute value: UTF-8 when valid, otherwise the given single-byte code page;
// then character and entity references. Returns false on a malformed reference.
bool decodeValue(const char* begin, const char* end, const QByteArray& codePage, QString& out);
// Escapes a value the way report files write it (numeric references for " < > & and line breaks).
void appendEscaped(QByteArray& out, const QString& value);
// Parses `Name="value" Other="v"` into attributes; false when the text is not in that form.
bool parseAttributeText(const QByteArray& text, const QByteArray& codePage, TfrxXMLAttributes& out);
QByteArray attributeText(const TfrxXMLAttributes& attributes); // leading blank before each
bool isValidUtf8(const char* begin, const char* end);
// Code page for values that are not UTF-8, guessed from the whole file.
QByteArray guessCodePage(const QByteArray& data);

inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
inline bool isNameEnd(char c) {
    return isSpace(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\'';
}
// memchr over [p, end); nullptr when absent or the range is empty.
inline const char* findChar(const char* p, const char* end, char c) {
    if (p >= end) return nullptr;
    return static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)));
}

// Scans `name="value" ...` from p; calls f(name, valueBegin, valueEnd) for each attribute.
// Stops at '>' or "/>" (or the end) and returns the position there; nullptr when malformed.
template <typename F> const char* scanAttributes(const char* p, const char* end, F&& f) {
    for (;;) {
        while (p < end && isSpace(*p))
            ++p;
        if (p >= end || *p == '>' || *p == '/') return p;
        const char* nameBegin = p;
        while (p < end && !isNameEnd(*p))
            ++p;
        if (p == nameBegin) return nullptr;
        const char* nameEnd = p;
        while (p < end && isSpace(*p))
            ++p;
        if (p >= end || *p != '=') return nullptr;
        ++p;
        while (p < end && isSpace(*p))
            ++p;
        if (p >= end || (*p != '"' && *p != '\'')) return nullptr;
        const char quote = *p++;
        const char* valueEnd = findChar(p, end, quote);
        if (!valueEnd) return nullptr;
        if (!f(nameBegin, nameEnd, p, valueEnd)) return nullptr;
        p = valueEnd + 1;
    }
}

} // namespace fr3

} // namespace quandor
