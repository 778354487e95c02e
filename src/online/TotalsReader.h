#pragma once
// Reading a controller's non-resettable totals into three tables: by product
// for every arm, by additive and by recipe. Display-free: the totals window
// (or a test) supplies a TotalsHost for the link, the progress window and
// the status line, and shows the tables.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferrolyn {

class IProgress;

// What reading the totals needs of its configuration document and window.
class TotalsHost {
public:
    virtual ~TotalsHost() = default;

    // The reply to a question; "         NOnn" when the controller refuses
    // it; nothing when the link failed (the user has been told).
    virtual std::optional<std::string> Query(const std::string& command) = 0;
    // The station address the following questions go to.
    virtual void SetStationAddress(int address) = 0;
    // Arm 1..6; 0 for an arm without a controller.
    virtual int ArmAddress(int arm) = 0;
    virtual int ArmCount() = 0;
    // Products configured for the arm of `record` (0..5), or all arms (-1).
    virtual int CountConfiguredItems(int record) = 0;

    virtual std::unique_ptr<IProgress> CreateProgress(const std::string& caption) = 0;
    virtual void SetStatus(const std::string& text) = 0;
};

struct TotalsTable {
    std::vector<std::string> columns;
    // Each row holds one text per column.
    std::vector<std::vector<std::string>> rows;
};

enum class TotalsOutcome { Read, Cancelled, CommError };

class TotalsReader {
public:
    static constexpr int kArms = 6;
    static constexpr int kAdditives = 24;
    static constexpr int kRecipes = 50;
    static constexpr int kTotals = 5;
    // The five totals in column order and the letter "VT" asks each by.
    static constexpr const char* kTotalTitles[kTotals] = {"IV", "GV", "GST", "GSV", "Mass"};
    static constexpr char kTotalLetters[kTotals] = {'R', 'G', 'N', 'P', 'M'};

    static constexpr const char* kRetrievingText = "Retrieving totals from Tarnwick...";
    static constexpr const char* kReadingText = "Reading totalizers....";
    static constexpr const char* kProductsText = "Reading product totalizers....";
    static constexpr const char* kAdditivesText = "Reading additive totalizers....";
    static constexpr const char* kRecipesText = "Reading recipe totalizers....";
    static constexpr const char* kReadText = "Values read successfully";
    static constexpr const char* kCancelledText = "Read Aborted by User";
    static constexpr const char* kCommErrorText = "Read Aborted due to communications error";

    // The tables start with their column titles and no rows.
    explicit TotalsReader(TotalsHost& host);

    // Reads all three tables anew; what was read before a Cancel or a link
    // failure stays in them. Every way out leaves the link addressed to arm 1.
    TotalsOutcome ReadTotals();

    const TotalsTable& Products() const { return products_; }
    const TotalsTable& Additives() const { return additives_; }
    const TotalsTable& Recipes() const { return recipes_; }
    const std::string& Status() const { return status_; }
    // The reads of values the controller refused, each as "VT R P1 at arm
    // 2 (NO30)", in the order asked.
    const std::vector<std::string>& Refused() const { return refused_; }

private:
    class Abort;

    void SetStatus(const std::string& text);
    // The reply; a question without one ends the reading (silent: without
    // changing the status line).
    std::string Ask(const std::string& command, bool silent = false);
    void Step(int count = 1);
    void ReadArm(int arm);
    void ReadAdditives();
    void ReadRecipes();
    // The five totals of product or recipe `key` ("P1", "07") into row.
    void ReadFive(const std::string& key, const std::string& where, std::vector<std::string>& row, double* sums);
    // What a cell shows of a reply (its text from index on), or, for a
    // refusal, the word and the controller's number; a refusal of `read`
    // is noted for the status line.
    std::string Shown(const std::string& reply, size_t index, const std::string& read);
    // The status after a reading that came to its end.
    std::string ReadStatus() const;

    TotalsHost& host_;
    std::unique_ptr<IProgress> progress_;
    TotalsTable products_;
    TotalsTable additives_;
    TotalsTable recipes_;
    std::string status_ = kRetrievingText;
    std::vector<std::string> refused_;
};

// The name or text a reply carries from index 9, and a total's value text
// from index 7; empty when the reply is shorter.
std::string TextFrom(const std::string& reply, size_t index);
// The integer a reply carries from index `index` on (leading blanks
// skipped); 0 when there is none.
int IntegerFrom(const std::string& reply, size_t index);
// A value text read as a decimal fraction in the C locale; 0 when it is none.
double NumberOf(const std::string& text);
// The form a refused question's reply takes.
bool IsRefusalText(const std::string& reply);

}  // namespace ferrolyn
