/*
 * Checks that WaitCursor sets an override cursor for its lifetime and removes it on destruction.
 * Nested instances stack, so an inner cursor shape gives way to the outer one. Leaving through an
 * exception must still restore the cursor.
 */
#include "platform/ui/waitcursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace quandor;

TEST(WaitCursor, ShowsAndRestoresNested) {
    // Starting with no override cursor means any leftover from earlier code fails here rather than
    // later.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        WaitCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            WaitCursor inner(WaitCursor::SqlWait);
            // The inner SqlWait shape covers the outer one and disappears with the inner object.
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), WaitCursor::SqlWait);
        }
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WaitCursor, RestoresWhenWorkRaises) {
    try {
        WaitCursor cursor;
        // The throw leaves the scope through stack unwinding, which runs the destructor before the
        // catch.
        throw std::runtime_error("fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
