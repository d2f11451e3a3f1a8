#pragma once

#include "platform/report/model/attributes.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace quandor::fr3 {

// The hex `PropData` attribute of older report files holds a binary property stream:
// a sequence of (short name, typed value). We keep every value as its raw bytes and
// interpret only the lists the report model needs (datasets, variables, parameters).
struct PropStreamEntry {
    QByteArray name;
    QByteArray value; // type byte plus payload, exactly as read
};

// Splits a stream; nullopt when it is not a well-formed property stream. The 0 some writers
// put after the last entry becomes a last entry with empty name and value, which joining
// writes back as that single byte.
std::optional<std::vector<PropStreamEntry>> splitPropStream(const QByteArray& bytes);
QByteArray joinPropStream(const std::vector<PropStreamEntry>& entries);

// One entry of a list value whose items are attribute texts (` Name="X" Value="1"`) or, in
// the oldest files, collection items with named properties.
struct PropListItem {
    TfrxXMLAttributes attributes;
    QByteArray raw; // the item's original bytes; empty once it has to be encoded anew
};

enum class PropListForm { List, Collection };

struct PropList {
    PropListForm form = PropListForm::List;
    bool longStrings = false; // the writer used 4-byte lengths for plain texts
    std::vector<PropListItem> items;
};

// Reads a list value; nullopt when its items are of a form we do not understand.
std::optional<PropList> readPropList(const QByteArray& value, const QByteArray& codePage);
QByteArray writePropList(const PropList& list);

QByteArray fromHex(const QString& hex, bool* ok);
QString toHex(const QByteArray& bytes);

} // namespace quandor::fr3
