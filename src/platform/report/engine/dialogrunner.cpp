/*
 * Copies the stored state of each dialog control on a page into plain records, in the order
 * page.allObjects() gives them, skipping objects that are not dialog controls.
 */
#include "platform/report/engine/dialogrunner.h"

#include "platform/report/model/objects.h"

namespace quandor {

std::vector<DialogControlState> dialogControls(const TfrxDialogPage& page) {
    std::vector<DialogControlState> out;
    for (const TfrxComponent* c : page.allObjects()) {
        auto* control = dynamic_cast<const TfrxDialogControl*>(c);
        if (!control) continue;
        DialogControlState s;
        s.source = c;
        s.name = c->name();
        s.className = c->className();
        s.caption = control->caption();
        s.text = c->prop(QStringLiteral("Text"));
        s.items = c->prop(QStringLiteral("Items.Text")).split(QStringLiteral("\r\n"));
        // Items are stored as one CRLF-joined text; the empty piece after a final line break is
        // dropped, so "A\r\nB\r\n" gives A and B.
        if (!s.items.isEmpty() && s.items.back().isEmpty()) s.items.removeLast();
        // A memo control's lines replace the Text attribute.
        if (auto* memo = dynamic_cast<const TfrxMemoControl*>(c)) s.text = memo->lines();
        s.itemIndex = c->intProp(QStringLiteral("ItemIndex"), -1);
        // An empty text falls back to the selected item when ItemIndex is in range; -1 leaves it
        // empty.
        if (s.text.isEmpty() && s.itemIndex >= 0 && s.itemIndex < s.items.size())
            s.text = s.items[s.itemIndex];
        s.checked = c->boolProp(QStringLiteral("Checked"), false);
        s.visible = c->visible();
        s.enabled = control->enabled();
        s.date = c->floatProp(QStringLiteral("Date"), 0);
        s.modalResult = c->intProp(QStringLiteral("ModalResult"), 0);
        s.onClick = control->onClick();
        s.onChange = c->prop(QStringLiteral("OnChange"));
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace quandor
