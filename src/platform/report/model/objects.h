#pragma once

#include "platform/report/model/component.h"

#include <QColor>

namespace quandor {

class TfrxBand;
class TfrxCustomDataset;
class TfrxReportPage;

// Font of a view, band or page ("Font.*" attributes; Height is negative pixels at 96 dpi).
struct TfrxFont {
    QString name = QStringLiteral("Arial");
    int height = -13;
    int style = 0; // 1 bold, 2 italic, 4 underline, 8 strikeout
    int color = 0; // 0x00BBGGRR; negative values are system colours
    int charset = 1;
    double pointSize() const { return -height * 72.0 / 96.0; }
};

// Colours are BGR integers; 536870911 means none.
constexpr int clNone = 0x1FFFFFFF;

// ---------------------------------------------------------------- pages

class TfrxPage : public TfrxComponent {
  public:
    using TfrxComponent::TfrxComponent;
    // The objects placed directly on the page, in order.
    std::vector<TfrxComponent*> objects() const { return children(); }
    TfrxFont font() const;
};

class TfrxDataPage : public TfrxPage {
  public:
    TfrxDataPage() : TfrxPage(QStringLiteral("TfrxDataPage")) {}
};

enum class TfrxPrinterOrientation { Portrait, Landscape };

// What a page setup chooses for a report page; millimetres, width and height of the oriented
// sheet, margins left, top, right, bottom.
struct TfrxPaper {
    int size = 9; // Windows paper code
    double width = 210;
    double height = 297;
    bool landscape = false;
    double margins[4] = {10, 10, 10, 10};
};

class TfrxReportPage : public TfrxPage {
  public:
    explicit TfrxReportPage(QString className = QStringLiteral("TfrxReportPage"))
        : TfrxPage(std::move(className)) {}
    // Millimetres; the width and height are already those of the oriented sheet.
    double paperWidth() const { return floatProp(QStringLiteral("PaperWidth"), 210); }
    double paperHeight() const { return floatProp(QStringLiteral("PaperHeight"), 297); }
    void setPaperWidth(double mm) { setFloatProp(QStringLiteral("PaperWidth"), mm); }
    void setPaperHeight(double mm) { setFloatProp(QStringLiteral("PaperHeight"), mm); }
    int paperSize() const { return intProp(QStringLiteral("PaperSize"), 9); } // Windows paper code
    double leftMargin() const { return floatProp(QStringLiteral("LeftMargin"), 10); }
    double rightMargin() const { return floatProp(QStringLiteral("RightMargin"), 10); }
    double topMargin() const { return floatProp(QStringLiteral("TopMargin"), 10); }
    double bottomMargin() const { return floatProp(QStringLiteral("BottomMargin"), 10); }
    TfrxPrinterOrientation orientation() const;
    // Takes the paper; bands as wide as the printable width before follow the new one.
    // Answers whether anything changed.
    bool setPaper(const TfrxPaper& paper);
    int columns() const { return intProp(QStringLiteral("Columns"), 0); }
    double columnWidth() const { return floatProp(QStringLiteral("ColumnWidth"), 0); }
    bool printOnPreviousPage() const {
        return boolProp(QStringLiteral("PrintOnPreviousPage"), false);
    }
    QString dataSetName() const { return prop(QStringLiteral("DataSetName")); }
    // Printable width in pixels: what bands on this page are as wide as.
    double printableWidth() const;
    std::vector<TfrxBand*> bands() const;
};

// Dot-matrix page: views sit on a character grid.
class TfrxDMPPage : public TfrxReportPage {
  public:
    TfrxDMPPage() : TfrxReportPage(QStringLiteral("TfrxDMPPage")) {}
};

// A form shown before the report runs; geometry in screen pixels.
class TfrxDialogPage : public TfrxPage {
  public:
    TfrxDialogPage() : TfrxPage(QStringLiteral("TfrxDialogPage")) {}
    QString caption() const { return prop(QStringLiteral("Caption")); }
    double clientWidth() const { return floatProp(QStringLiteral("ClientWidth"), width()); }
    double clientHeight() const { return floatProp(QStringLiteral("ClientHeight"), height()); }
};

// ---------------------------------------------------------------- bands

enum class TfrxBandKind {
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    ColumnHeader,
    ColumnFooter,
    Header,
    Footer,
    MasterData,
    DetailData,
    SubdetailData,
    DataBand4,
    DataBand5,
    DataBand6,
    GroupHeader,
    GroupFooter,
    Child,
    Overlay
};

class TfrxBand : public TfrxComponent {
  public:
    TfrxBand(QString className, TfrxBandKind kind)
        : TfrxComponent(std::move(className)), m_kind(kind) {}
    TfrxBandKind kind() const { return m_kind; }
    std::vector<TfrxComponent*> views() const { return children(); }
    // Name of the child band printed right after this one.
    QString childBandName() const { return prop(QStringLiteral("Child")); }
    bool stretched() const { return boolProp(QStringLiteral("Stretched"), false); }
    bool startNewPage() const { return boolProp(QStringLiteral("StartNewPage"), false); }
    bool keepChild() const { return boolProp(QStringLiteral("KeepChild"), false); }
    bool printChildIfInvisible() const {
        return boolProp(QStringLiteral("PrintChildIfInvisible"), false);
    }
    bool allowSplit() const { return boolProp(QStringLiteral("AllowSplit"), false); }
    QString onBeforePrint() const { return prop(QStringLiteral("OnBeforePrint")); }
    TfrxFont font() const;

  private:
    TfrxBandKind m_kind;
};

template <TfrxBandKind K> class TfrxBandOf : public TfrxBand {
  public:
    explicit TfrxBandOf(QString className = QString()) : TfrxBand(std::move(className), K) {}
};

using TfrxReportTitle = TfrxBandOf<TfrxBandKind::ReportTitle>;
using TfrxReportSummary = TfrxBandOf<TfrxBandKind::ReportSummary>;
using TfrxColumnHeader = TfrxBandOf<TfrxBandKind::ColumnHeader>;
using TfrxColumnFooter = TfrxBandOf<TfrxBandKind::ColumnFooter>;
using TfrxGroupFooter = TfrxBandOf<TfrxBandKind::GroupFooter>;
using TfrxChild = TfrxBandOf<TfrxBandKind::Child>;
using TfrxOverlay = TfrxBandOf<TfrxBandKind::Overlay>;

class TfrxPageHeader : public TfrxBand {
  public:
    TfrxPageHeader() : TfrxBand(QStringLiteral("TfrxPageHeader"), TfrxBandKind::PageHeader) {}
    bool printOnFirstPage() const { return boolProp(QStringLiteral("PrintOnFirstPage"), true); }
};

class TfrxPageFooter : public TfrxBand {
  public:
    TfrxPageFooter() : TfrxBand(QStringLiteral("TfrxPageFooter"), TfrxBandKind::PageFooter) {}
    bool printOnFirstPage() const { return boolProp(QStringLiteral("PrintOnFirstPage"), true); }
    bool printOnLastPage() const { return boolProp(QStringLiteral("PrintOnLastPage"), true); }
};

class TfrxHeaderFooterBand : public TfrxBand {
  public:
    using TfrxBand::TfrxBand;
    bool reprintOnNewPage() const { return boolProp(QStringLiteral("ReprintOnNewPage"), false); }
};
class TfrxHeader : public TfrxHeaderFooterBand {
  public:
    TfrxHeader() : TfrxHeaderFooterBand(QStringLiteral("TfrxHeader"), TfrxBandKind::Header) {}
};
class TfrxFooter : public TfrxHeaderFooterBand {
  public:
    TfrxFooter() : TfrxHeaderFooterBand(QStringLiteral("TfrxFooter"), TfrxBandKind::Footer) {}
};

// Master, detail and sub-detail bands: one row per record of their dataset.
class TfrxDataBand : public TfrxBand {
  public:
    using TfrxBand::TfrxBand;
    // The user name used in expressions, and the name of the component supplying the data.
    QString dataSetName() const { return prop(QStringLiteral("DataSetName")); }
    QString dataSetComponentName() const { return prop(QStringLiteral("DataSet")); }
    void setDataSetName(const QString& name) { setProp(QStringLiteral("DataSetName"), name); }
    // The data component of the report this band reads, or nullptr (host-supplied data).
    TfrxCustomDataset* dataSet() const;
    int rowCount() const { return intProp(QStringLiteral("RowCount"), 0); }
    QString filter() const { return prop(QStringLiteral("Filter")); }
    bool keepTogether() const { return boolProp(QStringLiteral("KeepTogether"), false); }
    bool printIfDetailEmpty() const {
        return boolProp(QStringLiteral("PrintIfDetailEmpty"), false);
    }
    int bandColumns() const { return intProp(QStringLiteral("Columns"), 0); }
};
class TfrxMasterData : public TfrxDataBand {
  public:
    TfrxMasterData() : TfrxDataBand(QStringLiteral("TfrxMasterData"), TfrxBandKind::MasterData) {}
};
class TfrxDetailData : public TfrxDataBand {
  public:
    TfrxDetailData() : TfrxDataBand(QStringLiteral("TfrxDetailData"), TfrxBandKind::DetailData) {}
};
class TfrxSubdetailData : public TfrxDataBand {
  public:
    TfrxSubdetailData()
        : TfrxDataBand(QStringLiteral("TfrxSubdetailData"), TfrxBandKind::SubdetailData) {}
};

class TfrxGroupHeader : public TfrxBand {
  public:
    TfrxGroupHeader() : TfrxBand(QStringLiteral("TfrxGroupHeader"), TfrxBandKind::GroupHeader) {}
    // An expression without surrounding brackets.
    QString condition() const { return prop(QStringLiteral("Condition")); }
    bool keepTogether() const { return boolProp(QStringLiteral("KeepTogether"), false); }
    bool reprintOnNewPage() const { return boolProp(QStringLiteral("ReprintOnNewPage"), false); }
    bool resetPageNumbers() const { return boolProp(QStringLiteral("ResetPageNumbers"), false); }
};

// ---------------------------------------------------------------- views

enum class TfrxHAlign { Left, Right, Center, Block };
enum class TfrxVAlign { Top, Bottom, Center };
enum class TfrxAlign { None, Left, Right, Center, Width, Bottom, Client };
enum class TfrxFormatKind { Text, Numeric, DateTime, Boolean };

class TfrxView : public TfrxComponent {
  public:
    using TfrxComponent::TfrxComponent;
    bool parentFont() const { return boolProp(QStringLiteral("ParentFont"), true); }
    // The view's own font; with ParentFont the band's or page's applies.
    TfrxFont font() const;
    TfrxFont effectiveFont() const;
    int frameTyp() const { return intProp(QStringLiteral("Frame.Typ"), 0); } // 1 L, 2 R, 4 T, 8 B
    int frameColor() const { return intProp(QStringLiteral("Frame.Color"), 0); }
    double frameWidth() const { return floatProp(QStringLiteral("Frame.Width"), 1); }
    // Fill colour: "Fill.BackColor" in newer files, "Color" in older ones.
    int fillColor() const;
    TfrxAlign align() const;
    QString dataSetName() const { return prop(QStringLiteral("DataSetName")); }
    QString dataField() const { return prop(QStringLiteral("DataField")); }
    QString style() const { return prop(QStringLiteral("Style")); }
};

class TfrxCustomMemoView : public TfrxView {
  public:
    using TfrxView::TfrxView;
    // "Text" in newer files, "Memo.Text" (or "Memo.text") in older and converted ones.
    QString memoText() const;
    void setMemoText(const QString& text);
    TfrxHAlign hAlign() const;
    TfrxVAlign vAlign() const;
    bool wordWrap() const { return boolProp(QStringLiteral("WordWrap"), true); }
    bool allowExpressions() const { return boolProp(QStringLiteral("AllowExpressions"), true); }
    bool hideZeros() const { return boolProp(QStringLiteral("HideZeros"), false); }
    int rotation() const { return intProp(QStringLiteral("Rotation"), 0); }
    double gapX() const { return floatProp(QStringLiteral("GapX"), 2); }
    double gapY() const { return floatProp(QStringLiteral("GapY"), 1); }
    TfrxFormatKind displayFormatKind() const;
    QString displayFormat() const { return prop(QStringLiteral("DisplayFormat.FormatStr")); }
    QString highlightCondition() const { return prop(QStringLiteral("Highlight.Condition")); }
};
class TfrxMemoView : public TfrxCustomMemoView {
  public:
    explicit TfrxMemoView(QString className = QStringLiteral("TfrxMemoView"))
        : TfrxCustomMemoView(std::move(className)) {}
};
class TfrxSysMemoView : public TfrxCustomMemoView {
  public:
    TfrxSysMemoView() : TfrxCustomMemoView(QStringLiteral("TfrxSysMemoView")) {}
};
class TfrxDMPMemoView : public TfrxCustomMemoView {
  public:
    TfrxDMPMemoView() : TfrxCustomMemoView(QStringLiteral("TfrxDMPMemoView")) {}
    int fontStyle() const { return intProp(QStringLiteral("FontStyle"), 0); }
};
// Table cells are memos without their own geometry.
class TfrxTableCell : public TfrxCustomMemoView {
  public:
    TfrxTableCell() : TfrxCustomMemoView(QStringLiteral("TfrxTableCell")) {}
};

class TfrxLineView : public TfrxView {
  public:
    explicit TfrxLineView(QString className = QStringLiteral("TfrxLineView"))
        : TfrxView(std::move(className)) {}
    bool diagonal() const { return boolProp(QStringLiteral("Diagonal"), false); }
};
class TfrxDMPLineView : public TfrxLineView {
  public:
    TfrxDMPLineView() : TfrxLineView(QStringLiteral("TfrxDMPLineView")) {}
};

enum class TfrxShapeKind {
    Rectangle,
    RoundRectangle,
    Ellipse,
    Triangle,
    Diamond,
    Diagonal1,
    Diagonal2
};
class TfrxShapeView : public TfrxView {
  public:
    TfrxShapeView() : TfrxView(QStringLiteral("TfrxShapeView")) {}
    TfrxShapeKind shape() const;
    double curve() const { return floatProp(QStringLiteral("Curve"), 0); }
};

class TfrxPictureView : public TfrxView {
  public:
    TfrxPictureView() : TfrxView(QStringLiteral("TfrxPictureView")) {}
    // The embedded image file (BMP, JPEG, PNG or metafile bytes), empty when none.
    QByteArray imageData() const;
    QString fileLink() const { return prop(QStringLiteral("FileLink")); }
    bool stretched() const { return boolProp(QStringLiteral("Stretched"), true); }
    bool keepAspectRatio() const { return boolProp(QStringLiteral("KeepAspectRatio"), true); }
    bool center() const { return boolProp(QStringLiteral("Center"), false); }
};

class TfrxCheckBoxView : public TfrxView {
  public:
    TfrxCheckBoxView() : TfrxView(QStringLiteral("TfrxCheckBoxView")) {}
    bool checked() const { return boolProp(QStringLiteral("Checked"), true); }
    QString checkStyle() const {
        return prop(QStringLiteral("CheckStyle"), QStringLiteral("csCheck"));
    }
    QString expression() const { return prop(QStringLiteral("Expression")); }
};

class TfrxBarCodeView : public TfrxView {
  public:
    explicit TfrxBarCodeView(QString className = QStringLiteral("TfrxBarCodeView"))
        : TfrxView(std::move(className)) {}
    QString barType() const { return prop(QStringLiteral("BarType"), QStringLiteral("bcCode39")); }
    QString expression() const { return prop(QStringLiteral("Expression")); }
    QString sampleText() const { return prop(QStringLiteral("Text")); }
    bool showText() const { return boolProp(QStringLiteral("ShowText"), true); }
    double zoom() const { return floatProp(QStringLiteral("Zoom"), 1); }
    int rotation() const { return intProp(QStringLiteral("Rotation"), 0); }
};
class TfrxBarcode2DView : public TfrxBarCodeView {
  public:
    TfrxBarcode2DView() : TfrxBarCodeView(QStringLiteral("TfrxBarcode2DView")) {}
    QString sampleText() const; // "HexData" holds it as UTF-16LE hex
};

class TfrxRichView : public TfrxView {
  public:
    TfrxRichView() : TfrxView(QStringLiteral("TfrxRichView")) {}
    QByteArray richData() const; // the RTF bytes of "RichEdit.PropData"
};

class TfrxGradientView : public TfrxView {
  public:
    TfrxGradientView() : TfrxView(QStringLiteral("TfrxGradientView")) {}
    int beginColor() const { return intProp(QStringLiteral("BeginColor"), 16777215); }
    int endColor() const { return intProp(QStringLiteral("EndColor"), 8421504); }
    QString gradientStyle() const {
        return prop(QStringLiteral("Style"), QStringLiteral("gsHorizontal"));
    }
};

// Prints the bands of another report page at its own place.
class TfrxSubreport : public TfrxView {
  public:
    TfrxSubreport() : TfrxView(QStringLiteral("TfrxSubreport")) {}
    QString pageName() const { return prop(QStringLiteral("Page")); }
    TfrxReportPage* page() const;
    bool printOnParent() const { return boolProp(QStringLiteral("PrintOnParent"), false); }
};

// ---------------------------------------------------------------- dialog controls

class TfrxDialogControl : public TfrxComponent {
  public:
    using TfrxComponent::TfrxComponent;
    QString caption() const { return prop(QStringLiteral("Caption")); }
    bool enabled() const { return boolProp(QStringLiteral("Enabled"), true); }
    QString onClick() const { return prop(QStringLiteral("OnClick")); }
};
#define QUANDOR_DIALOG_CONTROL(Class)                                                              \
    class Class : public TfrxDialogControl {                                                       \
      public:                                                                                      \
        Class() : TfrxDialogControl(QStringLiteral(#Class)) {}
QUANDOR_DIALOG_CONTROL(TfrxLabelControl)
};
QUANDOR_DIALOG_CONTROL(TfrxButtonControl)
int modalResult() const {
    return intProp(QStringLiteral("ModalResult"), 0);
}
}
;
QUANDOR_DIALOG_CONTROL(TfrxBitBtnControl)
int modalResult() const {
    return intProp(QStringLiteral("ModalResult"), 0);
}
}
;
QUANDOR_DIALOG_CONTROL(TfrxEditControl)
QString editText() const {
    return prop(QStringLiteral("Text"));
}
}
;
QUANDOR_DIALOG_CONTROL(TfrxMemoControl)
QString lines() const {
    return prop(QStringLiteral("Lines.Text"));
}
}
;
QUANDOR_DIALOG_CONTROL(TfrxCheckBoxControl)
bool checked() const {
    return boolProp(QStringLiteral("Checked"), false);
}
}
;
QUANDOR_DIALOG_CONTROL(TfrxRadioButtonControl)
bool checked() const {
    return boolProp(QStringLiteral("Checked"), false);
}
}
;
QUANDOR_DIALOG_CONTROL(TfrxListBoxControl)
QStringList items() const;
}
;
QUANDOR_DIALOG_CONTROL(TfrxComboBoxControl)
QStringList items() const;
int itemIndex() const {
    return intProp(QStringLiteral("ItemIndex"), -1);
}
QString editText() const {
    return prop(QStringLiteral("Text"));
}
}
;
QUANDOR_DIALOG_CONTROL(TfrxDateEditControl)
double date() const {
    return floatProp(QStringLiteral("Date"), 0);
} // days since 1899-12-30
}
;
QUANDOR_DIALOG_CONTROL(TfrxMaskEditControl)
QString editMask() const {
    return prop(QStringLiteral("EditMask"));
}
QString editText() const {
    return prop(QStringLiteral("Text"));
}
}
;
QUANDOR_DIALOG_CONTROL(TfrxGroupBoxControl)
}
;
QUANDOR_DIALOG_CONTROL(TfrxPanelControl)
}
;
#undef QUANDOR_DIALOG_CONTROL

// ---------------------------------------------------------------- data components

// A component of the data page. Its position there and any parameters live in `PropData`.
class TfrxDataComponent : public TfrxComponent {
  public:
    using TfrxComponent::TfrxComponent;
    // Entries of the property stream ("pLeft", "pTop", "Parameters", ...), decoded lists only.
    std::vector<TfrxXMLAttributes> streamList(const QString& propertyName) const;
};

class TfrxCustomDataset : public TfrxDataComponent {
  public:
    using TfrxDataComponent::TfrxDataComponent;
    // The name expressions use; defaults to the component name.
    QString userName() const;
    void setUserName(const QString& name) { setProp(QStringLiteral("UserName"), name); }
    bool enabled() const { return boolProp(QStringLiteral("Enabled"), true); }
    QString fieldAliases() const { return prop(QStringLiteral("FieldAliases.Text")); }
};

// Exposes a dataset of the program to reports under a user name.
class TfrxDBDataset : public TfrxCustomDataset {
  public:
    TfrxDBDataset() : TfrxCustomDataset(QStringLiteral("TfrxDBDataset")) {}
    QString dataSourceName() const { return prop(QStringLiteral("DataSet")); }
};

// A query with an SQL text and parameters (`Name`, `DataType`, `Expression`, `Value`).
class TfrxCustomQuery : public TfrxCustomDataset {
  public:
    using TfrxCustomDataset::TfrxCustomDataset;
    QString sql() const { return prop(QStringLiteral("SQL.Text")); }
    void setSql(const QString& sql) { setProp(QStringLiteral("SQL.Text"), sql); }
    QString databaseName() const { return prop(QStringLiteral("Database")); }
    QString master() const { return prop(QStringLiteral("Master")); }
    std::vector<TfrxXMLAttributes> params() const {
        return streamList(QStringLiteral("Parameters"));
    }
};

// The query kind on the business database that the selection page looks for.
class TfrxIBXQuery : public TfrxCustomQuery {
  public:
    TfrxIBXQuery() : TfrxCustomQuery(QStringLiteral("TfrxIBXQuery")) {}
};

class TfrxCustomDatabase : public TfrxDataComponent {
  public:
    using TfrxDataComponent::TfrxDataComponent;
    QString databaseName() const { return prop(QStringLiteral("DatabaseName")); }
    bool loginPrompt() const { return boolProp(QStringLiteral("LoginPrompt"), true); }
    QString paramsText() const { return prop(QStringLiteral("Params.Text")); }
    bool connected() const { return boolProp(QStringLiteral("Connected"), false); }
    int sqlDialect() const { return intProp(QStringLiteral("SQLDialect"), 3); }
};

} // namespace quandor
