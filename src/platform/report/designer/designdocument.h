#pragma once

// The report being designed: every change goes through an undo command on one unlimited
// undo stack, and every command says afterwards what it changed so that the views repaint
// only that.

#include "platform/report/model/report.h"

#include <QObject>
#include <QRectF>
#include <QUndoStack>
#include <functional>
#include <memory>
#include <vector>

namespace quandor::designer {

// Report units: pixels at 96 dpi.
constexpr double kUnitsPerCm = 37.7953;
constexpr double kUnitsPerMm = kUnitsPerCm / 10;
// The grid new positions snap to, and the gap the designer leaves above each band (its
// caption strip), as the designer files are written with.
constexpr double kGridStep = kUnitsPerCm / 10;
constexpr double kBandGap = kUnitsPerCm / 2;

class DesignDocument : public QObject {
    Q_OBJECT
  public:
    explicit DesignDocument(TfrxReport& report, QObject* parent = nullptr);

    TfrxReport& report() const { return m_report; }
    QUndoStack& undoStack() { return m_undo; }
    bool isModified() const { return !m_undo.isClean(); }
    void setSaved() { m_undo.setClean(); }

    // ---- changes (each one undo step)
    // Runs `change` on the objects and records their attributes before and after.
    void changeAttributes(const QString& text, const std::vector<TfrxComponent*>& objects,
                          const std::function<void()>& change);
    // Sets one attribute on every object; an empty value removes it.
    void setProperty(const std::vector<TfrxComponent*>& objects, const QString& name,
                     const QString& value);
    // Inserts objects under their parents (given as pairs), in one step.
    void
    insertObjects(const QString& text,
                  std::vector<std::pair<TfrxComponent*, std::unique_ptr<TfrxComponent>>> objects);
    void removeObjects(const QString& text, const std::vector<TfrxComponent*>& objects);
    // Runs `change` on the objects (their geometry relative to the new parents) and puts each
    // object whose entry in `parents` is another component at the end of that one, in one step.
    void moveObjects(const QString& text, const std::vector<TfrxComponent*>& objects,
                     const std::vector<TfrxComponent*>& parents,
                     const std::function<void()>& change);
    // Moves each object to the front (last drawn) or back of its parent's list.
    void reorder(const std::vector<TfrxComponent*>& objects, bool toFront);
    // Variables and dataset list of the report, changed by `change` (an editor dialog), which
    // says whether it changed something.
    void changeLists(const QString& text, const std::function<bool()>& change);

    // ---- helpers for building objects
    // A component name not used in the report yet: "Memo1", "MasterData2" ...; nor inside
    // `pending`, an object being built that is not in the report yet.
    QString uniqueName(const QString& className, const TfrxComponent* pending = nullptr) const;
    std::unique_ptr<TfrxComponent> createObject(const QString& className) const;
    // The report's data page (where data components live), nullptr when it has none.
    TfrxPage* dataPage() const;

    // Band positions in print order: title, page header, column header, the data section
    // (headers, groups, data bands, footers in their current order), summary, column
    // footer, page footer, overlay; each below the previous one with the caption gap. Within
    // a section the current order (by position) stays. Call it inside changeAttributes.
    static void arrangeBands(TfrxReportPage& page);

    // Called by the commands after they did or undid something.
    void notifyChanged(const std::vector<TfrxComponent*>& objects, bool structure);

  Q_SIGNALS:
    // `structure`: objects were added, removed or reordered; otherwise only the attributes of
    // the given objects changed.
    void changed(const std::vector<TfrxComponent*>& objects, bool structure);

  private:
    TfrxReport& m_report;
    QUndoStack m_undo;
};

// The bands of a page as plain components (what arranging changes).
std::vector<TfrxComponent*> bandsOf(const TfrxReportPage& page);

// Print-order rank of a band kind for arranging (see DesignDocument::arrangeBands).
int bandSection(const TfrxBand& band);

} // namespace quandor::designer
