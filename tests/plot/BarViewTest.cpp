#include "plot/BarView.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cmath>

namespace {

bool Is(const wxImage& image, int x, int y, const wxColour& colour)
{
    return image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
           image.GetBlue(x, y) == colour.Blue();
}

// A plain bar, 460 x 23.5 mm, with a cut under its middle and a trim at its ends: the
// side view keeps the bar's proportions, and the material shaded is exactly what comes off.
TEST(BarView, DrawsTheBarToScaleWithWhatTheStepTakesOff)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bar");
    auto* view = new cBarView(frame);
    cBarModel bar;
    bar.m_length = 460.0;
    bar.m_width = 60.0;
    bar.m_profile = {{0.0, 23.5}, {460.0, 23.5}};
    cBarStep step;
    step.cuts = {{200.0, 260.0, 4.0}};
    step.trimEachEnd = 2.0;
    step.cents = {30.0, -10.0};
    step.predicted = {7.5, -2.0};
    view->Set(bar, step, {1.0, 4.0});

    const wxSize size(940, 300);
    const wxImage image = zelomar::test::RenderToImage(size.x, size.y, [&](wxDC& dc) { view->Render(dc); });
    const cBarView::Frame side = view->SideFrame(size);
    ASSERT_GT(side.scale, 0.0);
    EXPECT_NEAR(side.scale, 2.0, 1e-9) << "the length fills the width between the margins";
    auto px = [&](double mm) { return static_cast<int>(std::lround(side.left + mm * side.scale)); };
    auto py = [&](double mm) { return static_cast<int>(std::lround(side.top + mm * side.scale)); };

    // Under the cut, the lowest 4 mm are shaded; above them and beside the cut, wood.
    EXPECT_TRUE(Is(image, px(230.0), py(22.0), cBarView::kRemoved));
    EXPECT_TRUE(Is(image, px(230.0), py(20.0), cBarView::kRemoved));
    EXPECT_FALSE(Is(image, px(230.0), py(18.5), cBarView::kRemoved));
    EXPECT_FALSE(Is(image, px(230.0), py(18.5), *wxWHITE));
    EXPECT_FALSE(Is(image, px(190.0), py(22.0), cBarView::kRemoved));
    EXPECT_FALSE(Is(image, px(270.0), py(22.0), cBarView::kRemoved));
    // Both ends, across the whole thickness; below the bar, nothing.
    EXPECT_TRUE(Is(image, px(1.0), py(12.0), cBarView::kRemoved));
    EXPECT_TRUE(Is(image, px(459.0), py(12.0), cBarView::kRemoved));
    EXPECT_FALSE(Is(image, px(5.0), py(12.0), cBarView::kRemoved));
    EXPECT_TRUE(Is(image, px(230.0), py(26.0), *wxWHITE));

    // Without a length there is nothing to draw to scale.
    view->Clear();
    const wxImage empty = zelomar::test::RenderToImage(size.x, size.y, [&](wxDC& dc) { view->Render(dc); });
    EXPECT_EQ(view->SideFrame(size).scale, 0.0);
    EXPECT_TRUE(Is(empty, size.x / 2, 40, *wxWHITE));
    frame->Destroy();
}

} // namespace
