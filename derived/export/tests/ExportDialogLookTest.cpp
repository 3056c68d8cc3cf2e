// The export dialogs take the main window's look: the texts of GUI_STRINGS (a key without a
// value gives its default, a missing key leaves the design text), the colours by name, the
// fonts of GUI_FONTS and the GUI scale (the picture dialogs round, the film dialogs truncate).
#include <gtest/gtest.h>

#include <cmath>

#include "derived/export/TFormExportAVI.h"
#include "derived/export/TFormExportBMP.h"
#include "gui/startup/tests/PagesRecord.h"

namespace {

using app::test::Page;
using ORN_export::TExportLook;

TColor Rgb(int r, int g, int b) { return TColor(r | g << 8 | b << 16); }

struct Look {
  app::test::PagesRecord record{{
      {L"GUI_STRINGS", Page(L"GUI_STRINGS", L"<image_set value=\"Bildmenge:\"/><single_image value=\"Einzelbild\"/>"
                                            L"<export_bmp value=\"Bildexport\"/><export_avi value=\"Filmexport\"/>"
                                            L"<quality value=\"Qualit\u00e4t:\"/><low value=\"niedrig\"/>"
                                            L"<fps value=\"Bilder/s:\"/><ok value=\"Los\"/><cancel/>"
                                            L"<select_path/><file_exists_bmp/><error_saving_avi value=\"Fehler: \"/>")},
      {L"GUI_COLORS", Page(L"GUI_COLORS", L"<cTitle red=\"10\" green=\"20\" blue=\"30\"/>"
                                          L"<cFooter red=\"1\" green=\"1\" blue=\"1\"/>"
                                          L"<cInfo red=\"250\" green=\"240\" blue=\"230\"/>")},
      {L"GUI_FONTS", Page(L"GUI_FONTS", L"<fntTitle name=\"DejaVu Sans\" height=\"-14\"/>"
                                        L"<fntDefault name=\"DejaVu Sans\" height=\"-10\"/>"
                                        L"<fntInfo name=\"DejaVu Sans Mono\" height=\"-12\"/>"
                                        L"<fntFooter name=\"DejaVu Sans\" height=\"-11\"/>")},
  }};
  app::TvsColors colors{&record};
  app::TvsFonts fonts{&record};
  TExportLook At(double scale) { return TExportLook{&record, &colors, &fonts, scale}; }
};

TEST(ExportDialogLook, ThePictureDialogTakesTextsColoursFontsAndScale) {
  Look look;
  ORN_export::TFormExportBMP form(nullptr, L"s");
  form.ApplyLook(look.At(1.5));
  EXPECT_EQ(form.lblImageSet->Caption(), L"Bildmenge:");
  EXPECT_EQ(form.rbSingleImage->Caption(), L"Einzelbild");
  EXPECT_EQ(form.rbSeriesImages->Caption(), L"Series Images");  // no key: the design text
  EXPECT_EQ(form.stTitle->Caption(), L"Bildexport");
  EXPECT_EQ(form.lblJPGQuality->Caption(), L"Qualit\u00e4t: 100");
  EXPECT_EQ(form.lblPure->Caption(), L"niedrig");
  EXPECT_EQ(form.lblButtonOk->Caption(), L"Los");
  EXPECT_EQ(form.lblButtonCancel->Caption(), L"");          // a key without value: empty
  EXPECT_EQ(form.sbFilePath->Caption(), L"select path");    // ... or its default
  EXPECT_EQ(form.FileExistsText, L"File already exists: ");
  EXPECT_EQ(form.pnlTitle->Color(), Rgb(10, 20, 30));
  EXPECT_EQ(form.Panel1->Color(), Rgb(1, 1, 1));
  EXPECT_EQ(form.edFilePath->Color(), Rgb(250, 240, 230));
  EXPECT_EQ(form.Width(), 626);  // 417 x 1.5 rounded
  EXPECT_EQ(form.edFilePath->Width(), 546);
  EXPECT_EQ(form.stTitle->Font.Name, "DejaVu Sans");
  EXPECT_EQ(form.stTitle->Font.Size, -21);  // -14 x 1.5
  EXPECT_EQ(form.edFilePath->Font.Name, "DejaVu Sans Mono");

  ORN_export::TFormExportBMP plain(nullptr, L"s");
  plain.ApplyLook(TExportLook{});
  EXPECT_EQ(plain.Width(), 417);
  EXPECT_EQ(plain.stTitle->Caption(), L"export to image");
}

TEST(ExportDialogLook, TheFilmDialogsTakeTextsColoursFontsAndTruncatedScale) {
  Look look;
  ORN_export::TFormExportAVI form(nullptr);
  form.ApplyLook(look.At(1.5));
  EXPECT_EQ(form.StaticText1->Caption(), L"Filmexport");
  EXPECT_EQ(form.lblQuality->Caption(), L"Qualit\u00e4t: 100");
  EXPECT_EQ(form.Label5->Caption(), L"Bilder/s:");
  EXPECT_EQ(form.Label2->Caption(), L"medium");
  EXPECT_EQ(form.lblOk->Caption(), L"Los");
  EXPECT_EQ(form.ErrorSavingText, L"Fehler: ");
  EXPECT_EQ(form.sbPath->Caption(), L"select path");  // a key without value: its default caption
  // Box texts the page lacks keep their English words, so no box is left without them.
  EXPECT_EQ(form.FileExistsText, L"File already exists: ");
  EXPECT_EQ(form.OverwriteText, L". Overwrite?");
  EXPECT_EQ(form.ErrorCreateDirText, L"Error creation directory: ");
  EXPECT_EQ(form.pnlCaption->Color(), Rgb(10, 20, 30));
  EXPECT_EQ(form.pnlOkCancel->Color(), Rgb(1, 1, 1));
  EXPECT_EQ(form.pbAVIExport->BackColor, Rgb(250, 240, 230));
  EXPECT_EQ(form.Width(), 618);  // 412 x 1.5 truncated
  EXPECT_EQ(form.lblOk->Font.Size, -16);  // -11 x 1.5 truncated

  ORN_export::TFormExportAVIHint hint(nullptr);
  hint.ApplyLook(look.At(1.0));
  EXPECT_EQ(hint.StaticText1->Caption(), L"Filmexport");
  EXPECT_EQ(hint.Width(), 457);
  ORN_export::THintExportBMP picture(nullptr);
  picture.ApplyLook(look.At(2.0));
  EXPECT_EQ(picture.stTitle->Caption(), L"Bildexport");
  EXPECT_EQ(picture.Width(), 812);
  EXPECT_EQ(picture.Button1->Width(), 75);  // the button keeps its size
}

// The film dialog's path field's hint always shows the field's text, and showing the dialog
// refreshes it.
TEST(ExportDialogLook, TheFilmDialogsPathHintFollowsItsText) {
  ORN_export::TFormExportAVI form(nullptr);
  form.edPath->SetText(L"/films/typed.avi");
  EXPECT_EQ(form.edPath->Hint(), L"/films/typed.avi");
  form.edPath->SetHint(L"stale");
  form.Show();
  EXPECT_EQ(form.edPath->Hint(), L"/films/typed.avi");
  form.Close();
}

// A label of a scaled dialog takes its GUI font with the size times the scale (the picture
// forms round, the film forms truncate) and moves to its place times the scale; its size is
// then the size of its text in that font, as a label of that font and caption has.
TEST(ExportDialogLook, LabelsTakeTheirFontTimesTheScaleAtTheirScaledPlace) {
  app::test::PagesRecord record{{
      {L"GUI_FONTS", Page(L"GUI_FONTS", L"<fntTitle name=\"DejaVu Sans\" height=\"-13\"/>"
                                        L"<fntDefault name=\"DejaVu Serif\" height=\"-11\"/>"
                                        L"<fntInfo name=\"DejaVu Sans Mono\" height=\"-11\"/>"
                                        L"<fntFooter name=\"DejaVu Sans\" height=\"-11\"/>")},
  }};
  const app::TvsFonts fonts(&record);
  const double scale = 1.5;
  const TExportLook look{nullptr, nullptr, &fonts, scale};
  ORN_export::TFormExportBMP picture(nullptr, L"s"), plainPicture(nullptr, L"s");
  ORN_export::THintExportBMP pictureHint(nullptr), plainPictureHint(nullptr);
  ORN_export::TFormExportAVI film(nullptr), plainFilm(nullptr);
  ORN_export::TFormExportAVIHint filmHint(nullptr), plainFilmHint(nullptr);
  picture.ApplyLook(look);
  pictureHint.ApplyLook(look);
  film.ApplyLook(look);
  filmHint.ApplyLook(look);
  const struct {
    const char* name;
    TControl *scaled, *design;
    bool title, round;
  } cases[] = {
      {"picture: title", picture.stTitle, plainPicture.stTitle, true, true},
      {"picture: image set", picture.lblImageSet, plainPicture.lblImageSet, false, true},
      {"picture: path", picture.lblPath, plainPicture.lblPath, false, true},
      {"picture: settings", picture.Label1, plainPicture.Label1, false, true},
      {"picture: quality", picture.lblJPGQuality, plainPicture.lblJPGQuality, false, true},
      {"picture: low", picture.lblPure, plainPicture.lblPure, false, true},
      {"picture: medium", picture.lblMedium, plainPicture.lblMedium, false, true},
      {"picture: high", picture.Label2, plainPicture.Label2, false, true},
      {"picture: first mark", picture.TntStaticText[0], plainPicture.TntStaticText[0], false, true},
      {"picture: last mark", picture.TntStaticText[2], plainPicture.TntStaticText[2], false, true},
      {"automatic picture: title", pictureHint.stTitle, plainPictureHint.stTitle, true, true},
      {"film: title", film.StaticText1, plainFilm.StaticText1, true, false},
      {"film: path", film.Label6, plainFilm.Label6, false, false},
      {"film: settings", film.Label7, plainFilm.Label7, false, false},
      {"film: quality", film.lblQuality, plainFilm.lblQuality, false, false},
      {"film: low", film.Label1, plainFilm.Label1, false, false},
      {"film: medium", film.Label2, plainFilm.Label2, false, false},
      {"film: high", film.Label3, plainFilm.Label3, false, false},
      {"film: frames", film.Label5, plainFilm.Label5, false, false},
      {"film: middle mark", film.TntStaticText[1], plainFilm.TntStaticText[1], false, false},
      {"automatic film: title", filmHint.StaticText1, plainFilmHint.StaticText1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto times = [&](int v) { return c.round ? int(std::lround(v * scale)) : int(std::trunc(v * scale)); };
    const app::TvsFontEntry& entry = c.title ? fonts.Title : fonts.Default;
    EXPECT_EQ(c.scaled->Font.Name, entry.Name);
    EXPECT_EQ(c.scaled->Font.Size, c.title ? (c.round ? -20 : -19) : (c.round ? -17 : -16));
    EXPECT_EQ(c.scaled->Left(), times(c.design->Left()));
    EXPECT_EQ(c.scaled->Top(), times(c.design->Top()));
    TTntLabel fitted(nullptr);
    fitted.Font = c.scaled->Font;
    fitted.FontChanged();
    fitted.SetCaption(c.scaled->Caption());
    EXPECT_EQ(c.scaled->Width(), fitted.Width());
    EXPECT_EQ(c.scaled->Height(), fitted.Height());
    EXPECT_GT(c.scaled->Height(), c.design->Height());  // the larger font
  }
}

}  // namespace
