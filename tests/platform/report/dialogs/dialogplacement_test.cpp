// Where a dialog page appears when the report runs: over the window that asked for it (the
// catalogue, or the designer that is modal at that moment), or as the page's Position says,
// and always whole on the screen. Positions below are worked out by hand for a 300 x 200 page
// on the offscreen platform's 800 x 800 screen.
#include "platform/report/dialogs/qtdialogrunner.h"
#include "platform/report/model/objects.h"
#include "platform/report/model/report.h"
#include "storedsession.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace quandor {
namespace {

// Which windows exist when the dialog runs: none, a main window standing in for the catalogue, or
// a modal designer dialog over that main window.
enum class Asking { Nobody, MainWindow, DesignerOverMainWindow };
// Which point of the dialog's outer rectangle (frame included) lies where.
enum class Point { Centre, TopLeft, BottomRight };

// One placement scenario; the expected point is compared with the chosen corner or centre of the
// dialog's outer rectangle.
struct Case {
    const char* name;
    const char* position; // the page's Position attribute; nullptr: not stored
    int left, top;        // the page's stored Left/Top (its place on the author's screen)
    Asking asking;
    QRect mainWindow;
    Point point;
    QPoint expected;
};

// Lets googletest print a failing parameter by its name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The designer window in the designer cases, modal over the main window.
const QRect DesignerRect(300, 250, 450, 300); // centre (524, 399)

class DialogPlacement : public ::testing::TestWithParam<Case> {};

TEST_P(DialogPlacement, AppearsWhereExpected) {
    const Case& c = GetParam();
    // All expected coordinates assume this 800 x 800 available area and do not hold on any other
    // screen.
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));

    TfrxReport report;
    auto page = TfrxClassRegistry::instance().create(QStringLiteral("TfrxDialogPage"));
    page->setName(QStringLiteral("Auswahl"));
    page->setProp(QStringLiteral("ClientWidth"), QStringLiteral("300"));
    page->setProp(QStringLiteral("ClientHeight"), QStringLiteral("200"));
    page->setProp(QStringLiteral("Left"), QString::number(c.left));
    page->setProp(QStringLiteral("Top"), QString::number(c.top));
    // Without a stored Position, the runner's default placement is what gets tested.
    if (c.position) page->setProp(QStringLiteral("Position"), QString::fromLatin1(c.position));
    auto* dialogPage = static_cast<TfrxDialogPage*>(report.insertChild(std::move(page)));
    auto ok = TfrxClassRegistry::instance().create(QStringLiteral("TfrxButtonControl"));
    ok->setName(QStringLiteral("Ok"));
    // ModalResult 1 lets the Ok click close the dialog as accepted, which run is expected to
    // report as true.
    ok->setProp(QStringLiteral("ModalResult"), QStringLiteral("1"));
    ok->setProp(QStringLiteral("Width"), QStringLiteral("75"));
    ok->setProp(QStringLiteral("Height"), QStringLiteral("25"));
    dialogPage->insertChild(std::move(ok));

    // frameless, so that the rectangles written here are the windows' outer rectangles
    std::unique_ptr<QMainWindow> mainWindow;
    std::unique_ptr<QDialog> designer;
    if (c.asking != Asking::Nobody) {
        // Frameless, so frameGeometry equals the rectangle set; the assertion below checks this
        // before any position is compared.
        mainWindow = std::make_unique<QMainWindow>(nullptr, Qt::FramelessWindowHint);
        mainWindow->setGeometry(c.mainWindow);
        mainWindow->show();
        mainWindow->activateWindow();
        // Waiting for activation makes the main window the active one when the dialog opens.
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
        ASSERT_EQ(mainWindow->frameGeometry(), c.mainWindow);
    }
    if (c.asking == Asking::DesignerOverMainWindow) {
        designer = std::make_unique<QDialog>(mainWindow.get(), Qt::FramelessWindowHint);
        // Application modal, so it is the modal widget at the time of the run. The expected parent
        // follows the designer whenever there is one.
        designer->setWindowModality(Qt::ApplicationModal);
        designer->setGeometry(DesignerRect);
        designer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
    }
    QWidget* const expectedParent =
        designer ? static_cast<QWidget*>(designer.get()) : mainWindow.get();

    QRect outer, client;
    QWidget* parent = nullptr;
    // run() blocks in the dialog's modal loop, so this zero-delay timer fires inside that loop. It
    // records the geometry and parent, then clicks Ok to end the loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The dialog carries the page's name as its object name.
        ASSERT_EQ(dialog->objectName(), QStringLiteral("Auswahl"));
        outer = dialog->frameGeometry();
        // geometry() is the client area, which must match ClientWidth/ClientHeight whatever frame
        // the platform adds.
        client = dialog->geometry();
        parent = dialog->parentWidget();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Ok")), Qt::LeftButton);
    });
    StoredSession session(*dialogPage);
    EXPECT_TRUE(QtDialogRunner().run(*dialogPage, session));
    EXPECT_EQ(parent, expectedParent);
    EXPECT_EQ(client.size(), QSize(300, 200));
    // Selects the point of the outer rectangle that the case pins down.
    const QPoint at = c.point == Point::Centre    ? outer.center()
                      : c.point == Point::TopLeft ? outer.topLeft()
                                                  : outer.bottomRight();
    EXPECT_EQ(at, c.expected) << "outer rectangle " << outer.x() << "," << outer.y() << " "
                              << outer.width() << "x" << outer.height();
}

// QRect::center rounds down from (left+right)/2, with right = left+width-1. That gives (100+599)/2
// = 349 and (50+449)/2 = 249; the designer centre (524, 399) follows the same way.
const QRect Catalogue(100, 50, 500, 400); // centre (349, 249)
// Centre of the 800 x 800 screen, reached by the same rounding. It is expected for poScreenCenter,
// for the number 5, and when no window asks.
const QPoint ScreenCentre(399, 399);
// Last pixel of the screen. A dialog that would run past the right or bottom edge is shifted back
// until its outer bottom-right corner sits here.
const QPoint ScreenEnd(799, 799);

// Each case's name becomes the test name. In MainFormCenterUnderTheDesigner the dialog centres on
// the main window (20, 40, 400, 300), at (219, 189), not on the modal designer. In
// AskingWindowAtTheScreenEdge, centring on (560, 620, 240, 180) would overrun the screen, so the
// dialog ends at (799, 799) instead. A designed Left/Top of -120, -40 is clamped to (0, 0), and
// 1495, 890 is pulled back inside the screen.
INSTANTIATE_TEST_SUITE_P(
    , DialogPlacement,
    ::testing::Values(
        // stored Left/Top are the author's screen: not used unless the page says so
        Case{"CentredOnTheAskingWindow",
             nullptr,
             495,
             190,
             Asking::MainWindow,
             Catalogue,
             Point::Centre,
             {349, 249}},
        Case{"CentredOnTheModalDesigner",
             nullptr,
             495,
             190,
             Asking::DesignerOverMainWindow,
             Catalogue,
             Point::Centre,
             {524, 399}},
        Case{"OwnerFormCenter",
             "poOwnerFormCenter",
             0,
             0,
             Asking::MainWindow,
             Catalogue,
             Point::Centre,
             {349, 249}},
        Case{"OwnerFormCenterAsNumber",
             "7",
             0,
             0,
             Asking::MainWindow,
             Catalogue,
             Point::Centre,
             {349, 249}},
        Case{"DefaultPosOnlyOverTheAskingWindow",
             "poDefaultPosOnly",
             0,
             0,
             Asking::MainWindow,
             Catalogue,
             Point::Centre,
             {349, 249}},
        Case{"MainFormCenterUnderTheDesigner",
             "poMainFormCenter",
             0,
             0,
             Asking::DesignerOverMainWindow,
             QRect(20, 40, 400, 300),
             Point::Centre,
             {219, 189}},
        Case{"ScreenCenter", "poScreenCenter", 0, 0, Asking::MainWindow, Catalogue, Point::Centre,
             ScreenCentre},
        Case{"DesktopCenterAsNumber", "5", 0, 0, Asking::MainWindow, Catalogue, Point::Centre,
             ScreenCentre},
        Case{"NobodyAskingCentresOnTheScreen", nullptr, 495, 190, Asking::Nobody, QRect(),
             Point::Centre, ScreenCentre},
        Case{"Designed",
             "poDesigned",
             40,
             30,
             Asking::MainWindow,
             Catalogue,
             Point::TopLeft,
             {40, 30}},
        Case{"DesignedOnALargerScreenStaysWhole", "poDesigned", 1495, 890, Asking::MainWindow,
             Catalogue, Point::BottomRight, ScreenEnd},
        Case{"DesignedLeftOfTheScreenStaysWhole",
             "0",
             -120,
             -40,
             Asking::MainWindow,
             Catalogue,
             Point::TopLeft,
             {0, 0}},
        Case{"AskingWindowAtTheScreenEdge", nullptr, 0, 0, Asking::MainWindow,
             QRect(560, 620, 240, 180), Point::BottomRight, ScreenEnd}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quandor
