#pragma once

// Aggregates of memo texts (SUM, COUNT, AVG, MIN, MAX with a data band and flags): found
// once when the run starts, fed by every row their data band prints, read when the memo
// holding them prints, and cleared after its band printed unless they run on (flag 2).

#include "platform/report/script/script.h"

#include <QHash>
#include <vector>

namespace quandor {

struct CompiledBand;
struct CompiledReport;

class Aggregates {
  public:
    // Finds the aggregate calls in the memo texts. The data band is the one the call names,
    // else the one the memo's band belongs to (defaultBand).
    void collect(const CompiledReport& report, CompiledBand* (*defaultBand)(CompiledBand*));
    bool empty() const { return m_slots.empty(); }
    // A row of the data band printed (or was hidden: flag 1 counts those too).
    void accumulate(const CompiledBand* dataBand, bool printed, ScriptContext& context);
    // The band holding the aggregates printed: totals that do not run on start again.
    void bandPrinted(const CompiledBand* container);
    void resetAll();
    bool value(const ScriptAggregate& call, const CompiledBand* container, Variant& value) const;

  private:
    struct Slot {
        QString function;
        int argument = -1; // in m_arguments; -1 for COUNT
        const CompiledBand* dataBand = nullptr;
        const CompiledBand* container = nullptr;
        int flags = 0;
        double sum = 0;
        qint64 count = 0;
        Variant min, max;
    };
    struct Argument {
        QString key; // the text as written
        ScriptExpression expression;
        Variant value;   // in the row counted last
        quint64 row = 0; // the row it was evaluated in
    };
    static QString keyOf(const QString& function, const QStringList& argumentTexts);
    int argumentIndex(const QString& objectName, const QString& text);
    std::vector<Slot> m_slots;
    std::vector<Argument> m_arguments;
    quint64 m_row = 0; // rows counted so far
    QHash<QString, std::vector<size_t>> m_byKey;
    QHash<const CompiledBand*, std::vector<size_t>> m_byDataBand, m_byContainer;
};

} // namespace quandor
