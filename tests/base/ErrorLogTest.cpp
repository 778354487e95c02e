/*
 * LogError hands each line, paired with its document pointer, to the sink installed by
 * ScopedErrorLogSink after passing the text through the controller code page. A null document or a
 * missing subdirectory never reaches the sink; each raises a message through the message backend
 * instead. Scoped sinks nest, and each one puts back the sink it replaced.
 */
#include <gtest/gtest.h>

#include "base/ErrorLog.h"
#include "base/Messages.h"

using namespace ferrolyn;

TEST(ErrorLog, LinesGoToTheSinkThroughTheControllerCodePage) {
    RecordingErrorLog sink;
    RecordingMessageBackend messages;
    ScopedMessageBackend scoped(&messages);
    ScopedErrorLogSink scopedSink(&sink);
    int docA = 0, docB = 0;
    LogError("meter 1 factor: NO 05", &docA);
    LogError("\xe2\x82\xac 5 \xe4\xb8\xad", &docB);  // euro sign is in the code page, the CJK one is not
    ASSERT_EQ(sink.Lines().size(), 2u);
    EXPECT_EQ(sink.Lines()[0].first, &docA);
    // The character outside the code page comes back as '?', and the rest is kept unchanged.
    EXPECT_EQ(sink.Lines()[1].second, "\xe2\x82\xac 5 ?");
    // Clearing empties the sink's lines and counts as exactly one clear.
    ClearErrorLog();
    EXPECT_TRUE(sink.Lines().empty());
    EXPECT_EQ(sink.Clears(), 1);

    LogError("lost", nullptr);
    LogErrorWithoutSubdirectory();
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{
                                    "Unable to create log view - document retrieval resulted in NULL",
                                    "Unable to create log view - invalid argument (NULL subdirectory pointer)"}));
    EXPECT_TRUE(sink.Lines().empty());
}

TEST(ErrorLog, AScopedSinkPutsThePreviousOneBack) {
    RecordingErrorLog outer, inner;
    int doc = 0;
    {
        ScopedErrorLogSink a(&outer);
        {
            ScopedErrorLogSink b(&inner);
            LogError("inner", &doc);
        }
        // Leaving the inner scope restores the outer sink, not null.
        EXPECT_EQ(GetErrorLogSink(), &outer);
        LogError("outer", &doc);
    }
    // With no scope left, no sink is installed.
    EXPECT_EQ(GetErrorLogSink(), nullptr);
    ASSERT_EQ(inner.Lines().size(), 1u);
    EXPECT_EQ(inner.Lines()[0].second, "inner");
    ASSERT_EQ(outer.Lines().size(), 1u);
    EXPECT_EQ(outer.Lines()[0].second, "outer");
}
