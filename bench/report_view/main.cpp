// The report window with a full layout: a 499-item report laid out again
// from scratch (every item window destroyed and made anew) against making
// and destroying 499 bare child windows of the same sizes in the same
// window, the two in turn; and the time from opening a saved report to its
// grid's first paint. Run under a display (xvfb-run).
//
//   bench_report_view [pairs, default 9]
#include <wx/window.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FrameTestApp.h"
#include "reports/ReportFile.h"
#include "reports/ui/CReport.h"
#include "reports/ui/CReportView.h"
#include "resources/CommandIds.h"
#include "shell/ui/CMainFrame.h"
#include "support/Paired.h"

using namespace ferrolyn;

namespace {

constexpr int kItems = 499;

CReport* NewReport(FrameTestApp& t) {
    const size_t before = t.Docs().GetDocumentsVector().size();
    t.Frame().DispatchCommand(ID_NEW_REPORT);
    t.Pump();
    auto docs = t.Docs().GetDocumentsVector();
    if (docs.size() != before + 1) return nullptr;
    return dynamic_cast<CReport*>(docs.back());
}

// Eight items of eight characters a line, over as many lines as it takes.
void FillLayout(ReportLayout& layout) {
    layout.ClearItems();
    layout.PageSize(80, 66);
    layout.Pages(1);
    for (int i = 0; i < kItems; ++i) {
        auto item = std::make_unique<CacheItem>(i / 8, (i % 8) * 10, "ITEM" + std::to_string(1000 + i));
        item->format = "%s";
        layout.InsertItemSorted(std::move(item));
    }
    layout.UpdateExtent();
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    FrameTestApp t;
    if (!StartOffline(t)) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    CReport* doc = NewReport(t);
    auto* view = doc ? dynamic_cast<CReportView*>(doc->GetFirstView()) : nullptr;
    if (!view) {
        std::fprintf(stderr, "no report window\n");
        return 1;
    }
    t.Frame().SetSize(0, 0, 1280, 960);
    FillLayout(doc->Layout());
    doc->UpdateAllViews();
    t.Pump();

    // The sizes the report's item windows take, for the bare windows.
    std::vector<wxRect> rects;
    for (wxWindow* child : view->Grid()->GetChildren()) rects.push_back(child->GetRect());
    if (rects.size() < static_cast<size_t>(kItems)) {
        std::fprintf(stderr, "the view made %zu item windows, not %d\n", rects.size(), kItems);
        return 1;
    }

    const bench::Paired layout = bench::Interleave(
        pairs,
        [&] {
            return bench::TimeSeconds([&] {
                doc->UpdateAllViews();
                t.Pump();
            });
        },
        [&] {
            return bench::TimeSeconds([&] {
                std::vector<wxWindow*> bare;
                bare.reserve(rects.size());
                for (const wxRect& r : rects) bare.push_back(new wxWindow(view->Grid(), wxID_ANY, r.GetPosition(), r.GetSize()));
                t.Pump();
                for (wxWindow* w : bare) w->Destroy();
                t.Pump();
            });
        });

    // Open to first paint, from a saved copy of the same report.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ferrolyn_bench_report_view";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "full.tw4rep").string();
    std::string error;
    if (!SaveReportFile(doc->Layout(), path, &error)) {
        std::fprintf(stderr, "cannot save the report: %s\n", error.c_str());
        return 1;
    }
    doc->Modify(false);
    t.Docs().CloseDocument(doc, true);
    t.Pump();
    std::vector<double> opens;
    // As many opens as pairs: one slow spell of the machine must not decide
    // an absolute figure.
    for (int i = 0; i < std::max(3, pairs); ++i) {
        bool painted = false;
        wxDocument* opened = nullptr;
        const double seconds = bench::TimeSeconds([&] {
            opened = t.Docs().CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT);
            auto* v = opened ? dynamic_cast<CReportView*>(opened->GetFirstView()) : nullptr;
            if (!v) return;
            v->Grid()->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
                painted = true;
                e.Skip();
            });
            v->Grid()->Refresh();
            for (int n = 0; n < 20000 && !painted; ++n) t.Pump();
        });
        if (!opened || !painted) {
            std::fprintf(stderr, "the saved report did not open and paint\n");
            return 1;
        }
        opens.push_back(seconds);
        opened->Modify(false);
        t.Docs().CloseDocument(opened, true);
        t.Pump();
    }
    std::filesystem::remove_all(folder);
    const double open = bench::Paired::Median(opens);

    std::printf("report view, %d items: full re-layout %.1f ms, bare windows %.1f ms (median of %d pairs)\n", kItems,
                layout.Tool() * 1000, layout.Baseline() * 1000, pairs);
    std::printf("open to first paint: %.1f ms (target under 300 ms)\n", open * 1000);
    bench::Row("report view re-layout, 499 items", bench::Fixed(layout.Tool() * 1000, "ms", 1),
               bench::Fixed(layout.Baseline() * 1000, "ms", 1), layout.Ratio(), 2.0);
    bench::Row("report open to first paint", bench::Fixed(open * 1000, "ms", 1), "300 ms", open / 0.300, 1.0);
    bench::PrintRatio(layout.Ratio());
    return 0;
}
