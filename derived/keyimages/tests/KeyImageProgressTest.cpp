// The archiving gauge: batches add to the maximum, reports move the progress, the last report
// of all batches ends the run and resets the gauge to 1/1/1.
#include <gtest/gtest.h>

#include "derived/keyimages/KeyImageProgress.h"

using namespace ORN_key_images;
using TOutcome = TanKeyImageProgress::TOutcome;

TEST(KeyImageProgress, ThreeImagesEndInSuccessAndResetTheGauge) {
  TanKeyImageProgress gauge;
  EXPECT_FALSE(gauge.Visible());
  gauge.AddBatch(3, false);
  EXPECT_EQ(gauge.MaxValue(), 4);
  EXPECT_EQ(gauge.Done(), 0);
  EXPECT_EQ(gauge.Expected(), 3);
  EXPECT_TRUE(gauge.Visible());
  EXPECT_EQ(gauge.Report(0), TOutcome::Running);
  EXPECT_EQ(gauge.Report(0), TOutcome::Running);
  EXPECT_EQ(gauge.Done(), 2);
  EXPECT_EQ(gauge.Report(0), TOutcome::Succeeded);
  EXPECT_EQ(gauge.MinValue(), 1);
  EXPECT_EQ(gauge.MaxValue(), 1);
  EXPECT_EQ(gauge.Progress(), 1);
  EXPECT_FALSE(gauge.Visible());
}

TEST(KeyImageProgress, OneFailureFailsTheRunAndTheNextRunStartsClean) {
  TanKeyImageProgress gauge;
  gauge.AddBatch(3, false);
  EXPECT_EQ(gauge.Report(0), TOutcome::Running);
  EXPECT_EQ(gauge.Report(5), TOutcome::Running);
  EXPECT_EQ(gauge.Report(0), TOutcome::Failed);
  gauge.AddBatch(1, false);
  EXPECT_EQ(gauge.Report(0), TOutcome::Succeeded);
}

TEST(KeyImageProgress, BatchesDuringARunAddToTheSameMaximum) {
  TanKeyImageProgress gauge;
  gauge.AddBatch(2, false);
  EXPECT_EQ(gauge.Report(0), TOutcome::Running);
  gauge.AddBatch(2, true);  // the folder archiving syncs the progress to the reports
  EXPECT_EQ(gauge.MaxValue(), 5);
  EXPECT_EQ(gauge.Progress(), 2);
  EXPECT_EQ(gauge.Report(0), TOutcome::Running);
  EXPECT_EQ(gauge.Report(0), TOutcome::Running);
  EXPECT_EQ(gauge.Report(0), TOutcome::Succeeded);
  gauge.AddBatch(0, false);  // nothing marked: nothing shown
  EXPECT_FALSE(gauge.Visible());
}

// A batch the saver never took (the hand-over was refused) is taken out again: alone it resets
// the gauge; beside a running batch, that batch still ends the run.
TEST(KeyImageProgress, ARefusedBatchNeitherKeepsTheGaugeNorHoldsUpALaterRun) {
  TanKeyImageProgress gauge;
  gauge.AddBatch(2, false);
  EXPECT_FALSE(gauge.WithdrawBatch(2));
  EXPECT_FALSE(gauge.Visible());
  EXPECT_EQ(gauge.MaxValue(), 1);
  gauge.AddBatch(1, false);
  EXPECT_EQ(gauge.Report(0), TOutcome::Succeeded);

  gauge.AddBatch(2, false);
  EXPECT_EQ(gauge.Report(0), TOutcome::Running);
  gauge.AddBatch(3, false);
  EXPECT_TRUE(gauge.WithdrawBatch(3));
  EXPECT_EQ(gauge.Expected(), 2);
  EXPECT_EQ(gauge.Done(), 1);
  EXPECT_EQ(gauge.Report(0), TOutcome::Succeeded);
  EXPECT_FALSE(gauge.Visible());
}

// More reports than expected (the saver also stores the still-marked files of a withdrawn
// batch): each stray one ends the run at once, and a later batch still ends with its last report.
TEST(KeyImageProgress, ReportsBeyondTheExpectedCountNeverHoldUpALaterBatch) {
  TanKeyImageProgress gauge;
  gauge.AddBatch(1, false);
  EXPECT_EQ(gauge.Report(0), TOutcome::Succeeded);
  EXPECT_EQ(gauge.Report(0), TOutcome::Succeeded);  // two reports nobody expected
  EXPECT_EQ(gauge.Report(0), TOutcome::Succeeded);
  EXPECT_FALSE(gauge.Visible());
  gauge.AddBatch(1, false);
  EXPECT_EQ(gauge.Expected(), 1);
  EXPECT_EQ(gauge.Report(0), TOutcome::Succeeded);
  EXPECT_FALSE(gauge.Visible());
  EXPECT_EQ(gauge.MaxValue(), 1);
}
