/*
 * Holds the one process environment object and drives focus highlighting of edit fields.
 * StartBasis applies the start formats, and BasisDef creates the TBasisDef kept in a
 * function-local unique_ptr, registering a shutdown hook that calls StopBasis. The constructor
 * fills the value list with program, path, host and terminal values, connects
 * QApplication::focusChanged through the shared FocusHandler, and then switches highlighting on.
 * On each focus change ActiveControlChanged puts back the colour of the field it painted last,
 * paints a newly focused TsEdit with "StdHighColor", and reports the owning form and control to
 * OnFocusControl. A list of live objects lets a dying TsEdit be dropped from every one of them.
 */
#include "basis/basisdef.h"

#include "basis/controls.h"
#include "basis/helpers.h"
#include "basis/winversion.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "platform/rtl/shutdown.h"
#include "platform/ui/colors.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QSysInfo>
#include <memory>
#include <vector>

namespace quandor {

namespace {

// A function-local static, so the holder exists on first call whatever the order of static
// initialisation; it stays empty until BasisDef fills it.
std::unique_ptr<TBasisDef>& instance() {
    static std::unique_ptr<TBasisDef> basis;
    return basis;
}

// The one focus handler in the process; a new environment object replaces the previous.
struct FocusHandler {
    QMetaObject::Connection connection;
    // Lets a destructor tell whether the stored connection is its own, so destroying an older,
    // replaced object leaves the newer object's connection alone.
    const TBasisDef* owner = nullptr;
};

// Every environment object alive, so that a dying edit field can be forgotten by all.
std::vector<TBasisDef*>& liveInstances() {
    static std::vector<TBasisDef*> list;
    return list;
}

FocusHandler& focusHandler() {
    static FocusHandler handler;
    return handler;
}

// Before an application object exists, the path is read from the /proc/self/exe link instead of
// from Qt.
QString executablePath() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

// A top-level widget counts, and so does any dialog or main window even when it is embedded as a
// child.
bool isForm(const QWidget* w) {
    return w->isWindow() || w->inherits("QDialog") || w->inherits("QMainWindow");
}

// The form a control belongs to: its nearest enclosing window or dialog.
QWidget* ownerForm(const QWidget* control) {
    // The search starts at the parent, so a control that is itself a window is not its own form;
    // the result is nullptr when no ancestor qualifies.
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget())
        if (isForm(w)) return w;
    return nullptr;
}

QString unqualifiedClassName(const QObject* o) {
    QString name = QString::fromLatin1(o->metaObject()->className());
    // Drops the namespace: "quandor::TsTreeView" becomes "TsTreeView", so comparisons use the bare
    // class name.
    if (const qsizetype p = name.lastIndexOf(QLatin1String("::")); p >= 0) name.remove(0, p + 2);
    return name;
}

// Copies the palette, changes only the Base role (the background of text entry widgets) and writes
// it back.
void setBaseColor(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, color);
    w->setPalette(p);
}

} // namespace

// Each live environment object is told, so none keeps this field as its highlighted control after
// it is gone.
TsEdit::~TsEdit() {
    for (TBasisDef* basis : liveInstances())
        basis->ForgetControl(this);
}

TBasisDef::TBasisDef() {
    liveInstances().push_back(this);
    // Stored as text and read back by ActiveControlChanged on every focus change, so a later
    // SetValue of "StdHighColor" changes the colour of later highlights.
    SetValue(QStringLiteral("StdHighColor"), ColorToString(clLime));
    const QFileInfo exe(executablePath());
    SetValue(QStringLiteral("ProgName"), ProgNameOf(exe.fileName()));
    // An empty name makes JoinPath return the folder with a trailing slash: "/opt/app" gives
    // "/opt/app/".
    SetValue(QStringLiteral("ExePath"), JoinPath(exe.absolutePath(), QString()));
    SetValue(QStringLiteral("ExeName"), exe.fileName());
    installFocusHandler();
    const QString computer = QSysInfo::machineHostName();
    SetValue(QStringLiteral("RechnerName"), computer);
    TWinVersion_Info info;
    GetWinVersionInfo(info);
    const QString terminal =
        info.hasFlag(wvfTerminalServices) ? TerminalClientName(QString(), -1) : QString();
    SetValue(QStringLiteral("TerminalName"), terminal);
    SetValue(QStringLiteral("ClientName"), ComposeClientName(terminal, computer));
    // Switched on last: an edit field focused already is coloured with the value set above.
    SetHighlight(true);
}

TBasisDef::~TBasisDef() {
    std::erase(liveInstances(), this);
    // Leave no field coloured behind.
    if (QCoreApplication::instance()) restoreHighlighted();
    // Only the object that owns the connection disconnects it; h = {} clears both the connection
    // and the owner.
    FocusHandler& h = focusHandler();
    if (h.owner == this) {
        QObject::disconnect(h.connection);
        h = {};
    }
}

void TBasisDef::installFocusHandler() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return; // command-line modes have no widgets to highlight
    FocusHandler& h = focusHandler();
    // Drops the previous object's connection, so only the newest environment object reacts to
    // focus changes.
    QObject::disconnect(h.connection);
    h.connection = connect(app, &QApplication::focusChanged, this, &TBasisDef::onFocusChanged);
    h.owner = this;
}

void TBasisDef::onFocusChanged() {
    // Nothing may escape into the event loop.
    try {
        ActiveControlChanged();
    } catch (const std::exception& e) {
        qWarning("FOCUSControl: %s", e.what());
    }
}

QString TBasisDef::GetValue(const QString& name) const {
    return ValueList.Values(name);
}

void TBasisDef::SetValue(const QString& name, const QString& value) {
    ValueList.SetValue(name, value);
}

TDateTime TBasisDef::GetDateTime(const QString& name) const {
    return LooseDateTime(GetValue(name));
}

void TBasisDef::SetDateTime(const QString& name, TDateTime value) {
    SetValue(name, DateTimeToStr(value));
}

// Switching off also restores the currently coloured field, because ActiveControlChanged restores
// before it checks HighlightOn.
void TBasisDef::SetHighlight(bool on) {
    HighlightOn = on;
    ActiveControlChanged();
}

// A null pointer or a different control leaves the current highlight in place.
void TBasisDef::ForgetControl(const QWidget* control) {
    if (control && HighlightedControl == control) {
        HighlightedControl = nullptr;
        HighlightedForm = nullptr;
    }
}

void TBasisDef::restoreHighlighted() {
    if (QWidget* control = HighlightedControl) {
        QWidget* form = HighlightedForm;
        // A closed form takes its colours with it.
        if (form && QApplication::topLevelWidgets().contains(form) &&
            (form == control || form->isAncestorOf(control)))
            setBaseColor(control, SavedColor);
    }
    // Cleared in every case, so a control that could not be restored is not tried again.
    HighlightedControl = nullptr;
    HighlightedForm = nullptr;
}

void TBasisDef::ActiveControlChanged() {
    try {
        // Restoring first keeps at most one field in the highlight colour at any time.
        restoreHighlighted();

        if (!HighlightOn || !QCoreApplication::instance()) return;
        QWidget* control = QApplication::focusWidget();
        if (!control) return;
        QWidget* form = control->window();
        if (!form) return;

        // The match runs along the whole meta-object chain, so classes derived from TsEdit are
        // coloured too.
        if (InheritsFromClassName(control, QStringLiteral("TsEdit"))) {
            HighlightedControl = control;
            HighlightedForm = form;
            // Saved before painting, so restoreHighlighted puts back the field's own colour rather
            // than a default.
            SavedColor = control->palette().color(QPalette::Base);
            const TColor color = StringToColor(GetValue(QStringLiteral("StdHighColor")));
            setBaseColor(control, ColorToQColor(color, control->palette()));
        }

        // The nearest enclosing form, which can differ from window() when a dialog is embedded. A
        // control that is itself a top-level window has no owner here, so no event fires.
        QWidget* owner = ownerForm(control);
        // Skipped when the form's object name is "FContextHelp" or when the control's own class is
        // TsTreeView. Only the exact class name is compared here, so classes derived from
        // TsTreeView are still reported.
        if (owner &&
            owner->objectName().compare(QLatin1String("FContextHelp"), Qt::CaseInsensitive) != 0 &&
            unqualifiedClassName(control).compare(QLatin1String("TsTreeView"),
                                                  Qt::CaseInsensitive) != 0)
            FireFocusEvent(owner, control, QString());
    } catch (const Exception& e) {
        // The message is shown as it stands, not read as a format text.
        QString text = e.message();
        // Every "%" is doubled before the text is passed on as a format text: "50% done" becomes
        // "50%% done".
        text.replace(u'%', QLatin1String("%%"));
        CodedMessageDialog(QStringLiteral("!O"), u"FOCUSControl", text);
    }
}

void TBasisDef::FireFocusEvent(QWidget* form, QWidget* control, const QString& text) {
    if (OnFocusControl) OnFocusControl(form, control, text);
}

QString ProgNameOf(const QString& exeFileName) {
    QString name = exeFileName;
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= slash) return name;
    const QString extension = name.mid(dot);
    name.remove(extension, Qt::CaseSensitive);
    return name;
}

QString ComposeClientName(const QString& terminalName, const QString& computerName) {
    return terminalName.isEmpty() ? computerName : terminalName + u'@' + computerName;
}

void ApplyStartFormats(TFormatSettings& settings) {
    settings.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    settings.ShortTimeFormat = QStringLiteral("hh:mm");
    settings.LongDateFormat = QStringLiteral("dd.mm.yyyy hh:nn:ss");
    settings.LongTimeFormat = QStringLiteral("hh:mm:ss");
}

// Returns early once the object exists, so the start formats are applied only the first time.
void StartBasis() {
    if (instance()) return;
    ApplyStartFormats(FormatSettings());
    BasisDef();
}

void StopBasis() {
    // Runs the destructor, which restores the coloured field and drops the focus connection; a
    // later BasisDef call creates a fresh object.
    instance().reset();
}

bool BasisDefExists() {
    return static_cast<bool>(instance());
}

TBasisDef& BasisDef() {
    std::unique_ptr<TBasisDef>& basis = instance();
    if (!basis) {
        // The hook registration below is a function-local static, so it happens once per process
        // even when the object is stopped and created again.
        basis = std::make_unique<TBasisDef>();
        // Gone before the application object, whose focus signal it listens to.
        static const bool hooked = (registerShutdownHook([] { StopBasis(); }), true);
        (void)hooked;
    }
    return *basis;
}

} // namespace quandor
