/*
 * Connects the five drawing actions to the drawing tools. The pair at index i starts tool mode
 * OpLine + i, so DrawRect and ButtonRect start OpLine + 1. A shape the tools add calls the changed
 * callback when one is set.
 */
#include "ui/draw_commands.h"

#include "canvas/canvas.h"
#include "canvas/commands/transform.h"
#include "ui/actions.h"

namespace lasmira {

DrawCommands::DrawCommands(DrawParts parts, QObject* parent)
    : QObject(parent), p_(std::move(parts)), tools_(p_.canvas, p_.curves) {
    tools_.shapeAdded = [this] {
        if (p_.changed) p_.changed();
    };
    using A = ActionId;
    const std::pair<A, A> bound[] = {{A::DrawLine, A::ButtonLine},
                                     {A::DrawRect, A::ButtonRect},
                                     {A::DrawArc, A::ButtonArc},
                                     {A::DrawCircle, A::ButtonCircle},
                                     {A::DrawEllipse, A::ButtonEllipse}};
    for (int i = 0; i < 5; ++i) {
        const auto mode = static_cast<std::uint8_t>(OpLine + i);
        p_.actions.bind(bound[i].first, bound[i].second, this,
                        [this, mode] { tools_.start(mode); });
    }
}

}  // namespace lasmira
