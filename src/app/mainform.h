#pragma once

#include <QMainWindow>

namespace quandor {

// The program's one main window.
class TMainform : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainform(QWidget* parent = nullptr);
};

} // namespace quandor
