#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace quandor {

// Colours the report script: the language's keywords, comments (also over several lines),
// strings, numbers and <Dataset."Field"> references.
class ScriptHighlighter : public QSyntaxHighlighter {
  public:
    explicit ScriptHighlighter(QTextDocument* document);

  protected:
    void highlightBlock(const QString& text) override;

  private:
    QRegularExpression m_keywords;
    QTextCharFormat m_keyword, m_comment, m_string, m_number, m_reference;
};

} // namespace quandor
