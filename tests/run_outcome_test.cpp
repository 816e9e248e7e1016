// The outcome query that tools linked against the library use to explain a failed run.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "exports/image_dll.h"
#include "exports/run_outcome.h"
#include "zadsplash.h"

namespace {

using zad::RunOutcome;

TEST(RunOutcome, EveryOutcomeHasItsOwnText) {
  const RunOutcome all[] = {RunOutcome::NotRun,          RunOutcome::Converted,
                            RunOutcome::UnknownImageType, RunOutcome::NoImage,
                            RunOutcome::OutOfMemory,     RunOutcome::UnknownOutputKind,
                            RunOutcome::OutputUnusable,  RunOutcome::OutputIncomplete};
  std::set<std::string> texts;
  for (RunOutcome outcome : all) {
    const std::string text = zad::RunOutcomeText(outcome);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, "unknown outcome");
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), sizeof all / sizeof all[0]);
}

TEST(RunOutcome, StartsAsNotRunAndNamesAnUnknownImageType) {
  zad::ImageDll dll;
  EXPECT_EQ(dll.LastOutcome(), RunOutcome::NotRun);
  EXPECT_STREQ(dll.LastDetail(), "");
  for (int type : {3, -1}) {
    dll.SetInput("any.png", type);
    EXPECT_FALSE(dll.RunConversion(OutputHex, nullptr));
    EXPECT_EQ(dll.LastOutcome(), RunOutcome::UnknownImageType) << type;
    EXPECT_STREQ(dll.LastDetail(), "");
  }
}

}  // namespace
