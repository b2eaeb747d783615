// The default font: the design family where it is installed, the platform's own family otherwise,
// at the design size; installed as the application's font.

#include "TestSupport.h"

#include "shell/FontSetting.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>

// Where the design family is missing, text is drawn in the platform's default family, not in
// whatever fontconfig would put in for an unknown name.
TEST(FontSetting, WithoutTheDesignFamilyTheFontIsThePlatformsOwn)
{
    if (QFontDatabase::families().contains(TFontSetting::DefaultFamily(), Qt::CaseInsensitive))
        GTEST_SKIP() << "the design family is installed here";
    const QFont font = TFontSetting::DefaultFont();
    const QFont platform = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    EXPECT_EQ(QFontInfo(font).family(), QFontInfo(platform).family());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 12.25 * 72.0 / 96.0);
}

TEST(FontSetting, InstallMakesItTheApplicationsFont)
{
    const QFont before = QApplication::font();
    TFontSetting::Install();
    const QFont installed = QApplication::font();
    QApplication::setFont(before);

    EXPECT_EQ(QFontInfo(installed).family(), QFontInfo(TFontSetting::DefaultFont()).family());
    EXPECT_DOUBLE_EQ(installed.pointSizeF(), TFontSetting::DefaultFont().pointSizeF());
}
