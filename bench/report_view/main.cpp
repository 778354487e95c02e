// The report window with a full layout: a 499-item report laid out again
// from scratch against making and destroying 499 bare child windows of its
// items' sizes in the same window, the two in turn; the time from opening a
// saved report to its grid's first paint; and how that time and the memory
// of an open report grow with its items: reports of 2,000 and 16,000 items
// (one text item per cell, as many pages as they need) opened through the
// real window, less what opening an empty report costs, per item. Last, a
// previous-generation file of 65,535 items (the most it can count). Run
// under a display (xvfb-run).
//
//   bench_report_view [pairs, default 9]
#include <malloc.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FrameTestApp.h"
#include "platform/Archive.h"
#include "reports/ReportFile.h"
#include "reports/ui/CReport.h"
#include "reports/ui/CReportView.h"
#include "resources/CommandIds.h"
#include "frame/ui/CMainFrame.h"
#include "support/Paired.h"

using namespace ferrolyn;

namespace {

constexpr int kItems = 499;
constexpr int kSmall = 2000;
constexpr int kLarge = 16000;
constexpr int kOldMost = 65535;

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

// One one-letter text item in every cell of an 80 x 60 page, page after
// page, until there are n.
ReportLayout CellLayout(int n) {
    ReportLayout layout;
    constexpr int kColumns = 80, kLines = 60;
    const int lines = (n + kColumns - 1) / kColumns;
    layout.PageSize(kColumns, kLines);
    layout.Pages(std::max(1, (lines + kLines - 1) / kLines));
    layout.SetTitle("Cells");
    for (int i = 0; i < n; ++i) {
        auto item = std::make_unique<CacheItem>(i / kColumns, i % kColumns, std::string(1, static_cast<char>('A' + i % 26)));
        item->format = "%s";
        layout.AppendItem(std::move(item));
    }
    layout.UpdateExtent();
    return layout;
}

// The previous generation's file with n text items, one a cell, as many
// pages as they need.
std::vector<uint8_t> OldCellFile(int n) {
    constexpr int kColumns = 80, kLines = 60;
    const int lines = (n + kColumns - 1) / kColumns;
    Archive ar = Archive::ForStoring();
    ar.WriteU32(kOldReportFileId);
    ar.WriteI32(7);
    char text[33] = "TarnwickIII Report Def";
    ar.WriteRaw(text, sizeof text);
    std::memset(text, 0, sizeof text);
    ar.WriteRaw(text, sizeof text);
    for (int32_t v : {kColumns, kLines, (lines + kLines - 1) / kLines, 0}) ar.WriteI32(v);
    std::strcpy(text, "Cells");
    ar.WriteRaw(text, sizeof text);
    ar.WriteU16(static_cast<uint16_t>(n));
    const uint8_t skipped[16] = {};
    ar.WriteRaw(skipped, sizeof skipped);
    for (int i = 0; i < n; ++i) {
        ar.WriteI32(i / kColumns);
        ar.WriteI32(i % kColumns);
        ar.WriteI32(2);  // literal text
        ar.WriteU32(0);
        char format[14] = "%s";
        ar.WriteRaw(format, sizeof format);
        char literal[255] = {};
        literal[0] = static_cast<char>('A' + i % 26);
        ar.WriteRaw(literal, sizeof literal);
        ar.WriteU32(0);
        ar.WriteI32(0);
        const uint8_t flags[6] = {};
        ar.WriteRaw(flags, sizeof flags);
    }
    return ar.TakeBytes();
}

// Pumps until the grid has painted; false when it never did.
bool PumpUntilPainted(FrameTestApp& t, wxWindow* grid) {
    bool painted = false;
    const auto mark = [&](wxPaintEvent& e) {
        painted = true;
        e.Skip();
    };
    grid->Bind(wxEVT_PAINT, mark);
    for (int n = 0; n < 20000 && !painted; ++n) t.Pump();
    grid->Unbind(wxEVT_PAINT, mark);
    return painted;
}

// Bytes the program holds on its heap.
size_t HeapInUse() { return mallinfo2().uordblks; }

struct Opened {
    double seconds = -1;  // below 0: did not open and paint
    size_t heap = 0;      // heap held by the open report
};

// Opens path through the document manager, waits for the grid's first
// paint, and closes it again.
Opened OpenAndPaint(FrameTestApp& t, const std::string& path) {
    Opened result;
    bool painted = false;
    wxDocument* opened = nullptr;
    const size_t heapBefore = HeapInUse();
    const double seconds = bench::TimeSeconds([&] {
        opened = t.Docs().CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT);
        auto* v = opened ? dynamic_cast<CReportView*>(opened->GetFirstView()) : nullptr;
        if (!v) return;
        v->Grid()->Refresh();
        painted = PumpUntilPainted(t, v->Grid());
    });
    if (opened) {
        const size_t heapOpen = HeapInUse();
        result.heap = heapOpen > heapBefore ? heapOpen - heapBefore : 0;
        opened->Modify(false);
        t.Docs().CloseDocument(opened, true);
        t.Pump();
    }
    if (opened && painted) result.seconds = seconds;
    return result;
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

    // The places the report's items take, for the bare windows.
    std::vector<wxRect> rects;
    for (const auto& item : doc->Layout().Items()) rects.push_back(view->ItemRect(*item));

    const bench::Paired layout = bench::Interleave(
        pairs,
        [&] {
            // Up to the paint that shows the new layout.
            return bench::TimeSeconds([&] {
                doc->UpdateAllViews();
                PumpUntilPainted(t, view->Grid());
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

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ferrolyn_bench_report_view";
    std::filesystem::create_directories(folder);
    const auto save = [&](const ReportLayout& l, const std::string& name) {
        const std::string path = (folder / name).string();
        std::string error;
        if (!SaveReportFile(l, path, &error)) {
            std::fprintf(stderr, "cannot save the report: %s\n", error.c_str());
            std::exit(1);
        }
        return path;
    };

    // Open to first paint, from a saved copy of the same report.
    const std::string full = save(doc->Layout(), "full.tw4rep");
    doc->Modify(false);
    t.Docs().CloseDocument(doc, true);
    t.Pump();
    std::vector<double> opens;
    // As many opens as pairs: one slow spell of the machine must not decide
    // an absolute figure.
    for (int i = 0; i < std::max(3, pairs); ++i) {
        const Opened o = OpenAndPaint(t, full);
        if (o.seconds < 0) {
            std::fprintf(stderr, "the saved report did not open and paint\n");
            return 1;
        }
        opens.push_back(o.seconds);
    }
    const double open = bench::Paired::Median(opens);

    // Growth with the items: each pass opens the empty, the small and the
    // large report, in a turning order, so a slow spell falls on all three.
    const std::string paths[3] = {save(CellLayout(0), "empty.tw4rep"), save(CellLayout(kSmall), "small.tw4rep"),
                                  save(CellLayout(kLarge), "large.tw4rep")};
    std::vector<double> times[3], ratios;
    size_t heap[3] = {};
    for (int pass = 0; pass < pairs; ++pass) {
        double seconds[3] = {};
        for (int k = 0; k < 3; ++k) {
            const int which = (pass + k) % 3;
            const Opened o = OpenAndPaint(t, paths[which]);
            if (o.seconds < 0) {
                std::fprintf(stderr, "the report of %s did not open and paint\n", paths[which].c_str());
                return 1;
            }
            seconds[which] = o.seconds;
            times[which].push_back(o.seconds);
            if (pass == 0) heap[which] = o.heap;
        }
        const double small = (seconds[1] - seconds[0]) / kSmall;
        const double large = (seconds[2] - seconds[0]) / kLarge;
        if (small > 0) ratios.push_back(large / small);
    }
    const double start = bench::Paired::Median(times[0]);
    const double perSmall = (bench::Paired::Median(times[1]) - start) / kSmall;
    const double perLarge = (bench::Paired::Median(times[2]) - start) / kLarge;
    const double growth = bench::Paired::Median(ratios);
    const double heapSmall = static_cast<double>(heap[1] > heap[0] ? heap[1] - heap[0] : 0) / kSmall;
    const double heapLarge = static_cast<double>(heap[2] > heap[0] ? heap[2] - heap[0] : 0) / kLarge;

    const std::string old = (folder / "CELLS.RPX").string();
    {
        const std::vector<uint8_t> bytes = OldCellFile(kOldMost);
        std::ofstream(old, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const Opened oldOpen = OpenAndPaint(t, old);
    std::filesystem::remove_all(folder);
    if (oldOpen.seconds < 0) {
        std::fprintf(stderr, "the %d-item previous-generation report did not open and paint\n", kOldMost);
        return 1;
    }

    std::printf("report view, %d items: full re-layout %.1f ms, bare windows %.1f ms (median of %d pairs)\n", kItems,
                layout.Tool() * 1000, layout.Baseline() * 1000, pairs);
    std::printf("open to first paint: %.1f ms (target under 300 ms)\n", open * 1000);
    std::printf("open to first paint, one item a cell: empty %.1f ms, %d items %.1f ms, %d items %.1f ms\n",
                start * 1000, kSmall, bench::Paired::Median(times[1]) * 1000, kLarge,
                bench::Paired::Median(times[2]) * 1000);
    std::printf("per item, the empty report's time subtracted: %d items %.2f us, %d items %.2f us; "
                "ratio %.2f (median of %d passes; target at most 1.5)\n",
                kSmall, perSmall * 1e6, kLarge, perLarge * 1e6, growth, pairs);
    std::printf("heap held per item while open: %d items %.0f bytes, %d items %.0f bytes\n", kSmall, heapSmall, kLarge,
                heapLarge);
    std::printf("previous-generation report of %d items: open to first paint %.0f ms (target under 1 s)\n", kOldMost,
                oldOpen.seconds * 1000);
    bench::Row("report view re-layout, 499 items", bench::Fixed(layout.Tool() * 1000, "ms", 1),
               bench::Fixed(layout.Baseline() * 1000, "ms", 1), layout.Ratio(), 2.0);
    bench::Row("report open to first paint", bench::Fixed(open * 1000, "ms", 1), "300 ms", open / 0.300, 1.0);
    bench::Row("report open, per item, 16,000 against 2,000", bench::Fixed(perLarge * 1e6, "us", 2),
               bench::Fixed(perSmall * 1e6, "us", 2), growth, 1.5);
    bench::Row("report heap, per item, 16,000 against 2,000", bench::Fixed(heapLarge, "B", 0),
               bench::Fixed(heapSmall, "B", 0), heapSmall > 0 ? heapLarge / heapSmall : 0, 1.5);
    bench::Row("report open, 65,535-item previous-generation file", bench::Fixed(oldOpen.seconds * 1000, "ms", 0),
               "1000 ms", oldOpen.seconds / 1.0, 1.0);
    bench::PrintRatio(layout.Ratio());
    return 0;
}
