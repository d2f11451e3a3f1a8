#pragma once

#include "platform/report/io/fr3xml.h"
#include "platform/report/model/report.h"

namespace quandor {

// The report file reader and writer as a pair: a document read into a report object is
// written back in the form it had. Lists stay in the hex property stream or as elements;
// an inherited report loads its parent (found beside it) and is written as its differences
// against that parent. TfrxReport::LoadFromFile and SaveToFile go through here.
class TfrxReportFile {
  public:
    // Clears the report first; raises EReportError for a document without a report.
    static void read(TfrxReport& report, const TfrxXMLDocument& document,
                     const QString& fileName = QString());
    // The same, taking the document's contents instead of copying them (large files).
    static void read(TfrxReport& report, TfrxXMLDocument&& document,
                     const QString& fileName = QString());
    static TfrxXMLDocument write(const TfrxReport& report);

  private:
    static void load(TfrxReport& r, TfrxXMLItem& root, const TfrxXMLDocument& document,
                     const QString& fileName);
    static void loadLists(TfrxReport& r, TfrxXMLItem& root);
    static void loadPropertyStream(TfrxReport& r);
    static void resolveParent(TfrxReport& r, const QString& fileName);
    static void mergeWithParent(TfrxReport& r);
    static void writeStream(const TfrxReport& r, TfrxXMLAttributes& attributes);
};

} // namespace quandor
