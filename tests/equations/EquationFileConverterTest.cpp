// The file transfer's converter of equation sets: the file it builds for a
// push is the one the document-type table stages a pull under, and a pulled
// file becomes the same set again.
#include "equations/EquationFileConverter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "EquationTestSupport.h"
#include "Sandbox.h"
#include "equations/EquationSet.h"
#include "model/DocumentTypes.h"
#include "base/Messages.h"

namespace ferrolyn::test {
namespace {

TEST(EquationFileConverter, PushBuildsTheStagedNameAndAPullReadsItBack) {
    Sandbox sandbox("eqconvert");
    const std::string folder = sandbox.root + "/";
    RecordingMessageBackend messages;
    ScopedMessageBackend scoped(&messages);
    std::string error;
    ASSERT_TRUE(SaveEquationSetFile(folder + "pumps.tw4equ", PumpsSet(), &error)) << error;

    EquationFileConverter converter(BuiltTemplate::Dict(), {});
    const DocumentType& type = DocumentTypeOf(DocumentKind::EquationSet);
    ASSERT_EQ(type.controllerFiles.size(), 1u);
    EXPECT_EQ(converter.BuildUpload(TransferKind::EquationSet, folder + "pumps.tw4equ", folder),
              type.controllerFiles[0]);
    std::string reason;
    ASSERT_TRUE(converter.SavePulled(TransferKind::EquationSet, folder + type.controllerFiles[0], folder + "back.tw4equ",
                                     reason)) << reason;
    EquationSet back;
    ASSERT_TRUE(LoadEquationSetFile(folder + "back.tw4equ", BuiltTemplate::Dict(), back).ok);
    // The set as the controller holds it: three lines, as the controller
    // file's own reader gives them back.
    EXPECT_EQ(back.Lines().size(), 3u);

    // Other kinds are not its own, and a missing file says why.
    EXPECT_EQ(converter.BuildUpload(TransferKind::ReportBatch1, folder + "pumps.tw4equ", folder), "");
    EXPECT_FALSE(converter.SavePulled(TransferKind::Translation, folder + "equation.cfg", folder + "x.tw4equ", reason));
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(converter.BuildUpload(TransferKind::EquationSet, folder + "missing.tw4equ", folder), "");
    EXPECT_EQ(messages.Texts().size(), 1u);
}

}  // namespace
}  // namespace ferrolyn::test
