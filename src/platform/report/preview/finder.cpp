/*
 * Searches the text items of every page, read through the page reader, line by line as
 * render::visibleLines gives them, and turns each match into a hit holding the page index and the
 * rectangle render::textRange gives for the matched characters.
 */
#include "finder.h"

#include "platform/report/render/pagepainter.h"

namespace quandor::preview {

std::vector<Hit> findText(PageReader& pages, const QString& needle, Qt::CaseSensitivity cs) {
    std::vector<Hit> hits;
    // An empty needle would be found at the same place forever, since the next search would start
    // at at + 0.
    if (needle.isEmpty()) return hits;
    for (int p = 0; p < pages.pageCount(); ++p) {
        const auto page = pages.page(p);
        for (const pages::Item& item : page->items) {
            const auto* text = std::get_if<pages::Text>(&item);
            if (!text) continue;
            const QStringList lines = render::visibleLines(*text);
            // Matches do not overlap: the next search starts after the whole match, so "aa" in
            // "aaaa" is found at 0 and 2, not at 1.
            for (int l = 0; l < lines.size(); ++l)
                for (qsizetype at = lines[l].indexOf(needle, 0, cs); at >= 0;
                     at = lines[l].indexOf(needle, at + needle.size(), cs))
                    hits.push_back({p, render::textRange(*text, l, int(at), int(needle.size()))});
        }
    }
    return hits;
}

} // namespace quandor::preview
