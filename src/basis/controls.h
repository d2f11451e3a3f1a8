#pragma once

#include <QLineEdit>
#include <QTreeWidget>

namespace quandor {

// The program's edit field; focus highlighting colours every control of this class and of
// classes derived from it.
class TsEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TsEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
    ~TsEdit() override;
};

// The program's tree view; its focus changes are not reported to the focus listener.
class TsTreeView : public QTreeWidget {
    Q_OBJECT
  public:
    explicit TsTreeView(QWidget* parent = nullptr) : QTreeWidget(parent) {}
};

} // namespace quandor
