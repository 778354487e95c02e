#include "online/TotalsReader.h"

#include <algorithm>
#include <cstdio>

#include "platform/NumberParse.h"
#include "base/Progress.h"

namespace ferrolyn {

namespace {

// Frames carry two address digits, and 0 marks an arm without a controller.
bool Addressable(int address) { return address >= 1 && address <= 99; }

std::string Format(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

size_t SkipBlanks(const std::string& text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at;
}

}  // namespace

std::string TextFrom(const std::string& reply, size_t index) {
    return reply.size() > index ? reply.substr(index) : std::string();
}

int IntegerFrom(const std::string& reply, size_t index) {
    size_t at = SkipBlanks(reply, index);
    bool negative = false;
    if (at < reply.size() && (reply[at] == '-' || reply[at] == '+')) negative = reply[at++] == '-';
    long value = 0;
    // Anything that large is no count: stop before it can overflow.
    for (; at < reply.size() && reply[at] >= '0' && reply[at] <= '9' && value < 1000000; ++at)
        value = value * 10 + (reply[at] - '0');
    return static_cast<int>(negative ? -value : value);
}

double NumberOf(const std::string& text) {
    return ParseLeadingNumber<double>(text, {.blanks = NumberSyntax::Blanks::SpacesAndTabs, .words = true}).value_or(0.0);
}

bool IsRefusalText(const std::string& reply) {
    if (reply.size() != 13 || reply.compare(0, 11, "         NO") != 0) return false;
    return reply[11] >= '0' && reply[11] <= '9' && reply[12] >= '0' && reply[12] <= '9';
}

// Ends the reading with its outcome; a silent one leaves the status line
// as it was.
class TotalsReader::Abort {
public:
    explicit Abort(TotalsOutcome outcome, bool silent = false) : outcome(outcome), silent(silent) {}
    TotalsOutcome outcome;
    bool silent;
};

TotalsReader::TotalsReader(TotalsHost& host) : host_(host) {
    products_.columns = {"Product"};
    recipes_.columns = {"Recipe"};
    for (const char* title : kTotalTitles) {
        products_.columns.push_back(title);
        recipes_.columns.push_back(title);
    }
    additives_.columns = {"Additive", "Volume"};
}

void TotalsReader::SetStatus(const std::string& text) {
    status_ = text;
    host_.SetStatus(text);
}

std::string TotalsReader::Ask(const std::string& command, bool silent) {
    std::optional<std::string> reply = host_.Query(command);
    if (!reply) throw Abort(TotalsOutcome::CommError, silent);
    return std::move(*reply);
}

// One step of the bar, or `count` steps over questions not asked; the user
// can cancel at each.
void TotalsReader::Step(int count) {
    if (count <= 0) return;
    if (count == 1) progress_->StepIt();
    else progress_->OffsetPos(count);
    progress_->PumpMessages();
    if (progress_->IsCancelled()) throw Abort(TotalsOutcome::Cancelled);
}

TotalsOutcome TotalsReader::ReadTotals() {
    products_.rows.clear();
    additives_.rows.clear();
    recipes_.rows.clear();
    refused_.clear();

    // However the reading ends, the link is left addressed to arm 1: the
    // next question on it (another document's too, on a shared serial port)
    // must not go to the last arm read.
    struct BackToArmOne {
        TotalsHost& host;
        ~BackToArmOne() {
            if (const int address = host.ArmAddress(1); Addressable(address)) host.SetStationAddress(address);
        }
    } backToArmOne{host_};

    TotalsOutcome outcome = TotalsOutcome::Read;
    progress_ = host_.CreateProgress("Reading Totals");
    try {
        const int products = std::max(0, host_.CountConfiguredItems(-1));
        progress_->SetRange(0, kTotals * products + kAdditives + kTotals * kRecipes);
        progress_->SetStep(1);
        SetStatus(kReadingText);
        for (int arm = kArms; arm >= 1; --arm) ReadArm(arm);
        ReadAdditives();
        ReadRecipes();
        SetStatus(ReadStatus());
    } catch (const Abort& abort) {
        outcome = abort.outcome;
        if (!abort.silent) SetStatus(outcome == TotalsOutcome::Cancelled ? kCancelledText : kCommErrorText);
    }
    progress_.reset();
    return outcome;
}

void TotalsReader::ReadFive(const std::string& key, const std::string& where, std::vector<std::string>& row,
                           double* sums) {
    for (int t = 0; t < kTotals; ++t) {
        char command[32];
        std::snprintf(command, sizeof command, "VT %c %s", kTotalLetters[t], key.c_str());
        const std::string reply = Ask(command);
        row[static_cast<size_t>(1 + t)] = Shown(reply, 7, command + where);
        Step();
        // A refused total is not a zero: the controller may hold the others.
        if (IsRefusalText(reply)) continue;
        const std::string text = TextFrom(reply, 7);
        const double value = NumberOf(text);
        if (sums) sums[t] += value;
        if (value != 0.0) continue;
        // A product that never moved has nothing in its other totals either.
        for (int rest = t + 1; rest < kTotals; ++rest) row[static_cast<size_t>(1 + rest)] = text;
        Step(kTotals - 1 - t);
        break;
    }
}

void TotalsReader::ReadArm(int arm) {
    const int count = host_.CountConfiguredItems(arm - 1);
    const int address = host_.ArmAddress(arm);
    if (count <= 0 || !Addressable(address)) return;
    host_.SetStationAddress(address);
    SetStatus(kProductsText);

    auto& rows = products_.rows;
    const std::vector<std::string> blank(static_cast<size_t>(1 + kTotals));
    double sums[kTotals] = {};
    for (int p = 1; p <= count; ++p) {
        std::vector<std::string> row = blank;
        // The link's own report has told the user: the reading ends without a word.
        const std::string nameQuestion = Format("PV P%d 101", p);
        row[0] = Shown(Ask(nameQuestion, true), 9, nameQuestion + Format(" at arm %d", arm));
        // Each arm's rows go above those of the arms read before it.
        auto at = rows.insert(rows.begin() + (p - 1), std::move(row));
        ReadFive(Format("P%d", p), Format(" at arm %d", arm), *at, sums);
    }
    const std::optional<std::string> mode = host_.Query("PV CF 002");
    if (IntegerFrom(mode.value_or(std::string()), 9) != 6 && count > 1) {
        std::vector<std::string> total = blank;
        total[0] = Format("Arm %d Total:", arm);
        for (int t = 0; t < kTotals; ++t) {
            char sum[64];
            std::snprintf(sum, sizeof sum, "%0.0f", sums[t]);
            total[static_cast<size_t>(1 + t)] = sum;
        }
        rows.insert(rows.begin() + count, std::vector<std::string>(blank.size(), "--------"));
        rows.insert(rows.begin() + count + 1, std::move(total));
    }
    std::vector<std::string> heading = blank;
    heading[0] = Format("Arm %d - ", arm);
    rows.insert(rows.begin(), std::move(heading));
    if (arm > 1) {
        std::vector<std::string> gap = blank;
        gap[0] = "   ";
        rows.insert(rows.begin(), std::move(gap));
    }
}

void TotalsReader::ReadAdditives() {
    SetStatus(kAdditivesText);
    const std::optional<std::string> reply = host_.Query("PV CF 020");
    const int count = std::clamp(IntegerFrom(reply.value_or(std::string()), 9), 0, kAdditives);
    Step(kAdditives - count);
    const int arms = std::min(host_.ArmCount(), kArms);
    for (int a = 1; a <= count; ++a) {
        const std::string command = Format("VT A%02d", a);
        // The row is there before its questions: a reading that ends on
        // them shows which additive it ended on.
        additives_.rows.push_back({Format("Additive %d", a), std::string()});
        // The first arm that does not refuse the additive answers for it.
        std::string answer;
        for (int arm = 1; arm <= arms; ++arm) {
            const int address = host_.ArmAddress(arm);
            if (!Addressable(address)) break;
            host_.SetStationAddress(address);
            Step();
            answer = Ask(command);
            if (!IsRefusalText(answer)) break;
        }
        if (const int first = host_.ArmAddress(1); Addressable(first)) host_.SetStationAddress(first);
        additives_.rows.back()[1] = Shown(answer, 7, command + " at every arm");
    }
}

void TotalsReader::ReadRecipes() {
    SetStatus(kRecipesText);
    for (int r = 1; r <= kRecipes; ++r) {
        const std::string number = Format("%02d", r);
        const int arm = IntegerFrom(Ask("PV " + number + " 001"), 9);
        // A recipe on no arm, or on one the document has no address for,
        // has nothing to read; the six arm addresses are all there are.
        if (arm < 1 || arm > kArms || !Addressable(host_.ArmAddress(arm))) {
            Step(kTotals);
            continue;
        }
        host_.SetStationAddress(host_.ArmAddress(arm));
        const std::string nameQuestion = "PV " + number + " 002";
        const std::string where = Format(" at arm %d", arm);
        const std::optional<std::string> name = host_.Query(nameQuestion);
        std::vector<std::string> row(static_cast<size_t>(1 + kTotals));
        row[0] = Shown(name.value_or(std::string()), 9, nameQuestion + where);
        recipes_.rows.push_back(std::move(row));
        ReadFive(number, where, recipes_.rows.back(), nullptr);
    }
}

std::string TotalsReader::Shown(const std::string& reply, size_t index, const std::string& read) {
    if (!IsRefusalText(reply)) return TextFrom(reply, index);
    const std::string code = reply.substr(9);
    refused_.push_back(read + " (" + code + ")");
    return "refused " + code;
}

std::string TotalsReader::ReadStatus() const {
    if (refused_.empty()) return kReadText;
    // The line names the first few; the cells show every refused value.
    constexpr size_t kNamed = 3;
    std::string text = "Values read; the controller refused " + std::to_string(refused_.size()) +
                       (refused_.size() == 1 ? " read: " : " reads: ");
    for (size_t n = 0; n < refused_.size() && n < kNamed; ++n) text += (n ? ", " : "") + refused_[n];
    if (refused_.size() > kNamed) text += ", and " + std::to_string(refused_.size() - kNamed) + " more";
    return text;
}

}  // namespace ferrolyn
