// Files read by a path the program did not make (a stored background, a skin's pictures,
// layouts and language files) are read only when they are regular files: a FIFO put at such a
// path held the program in open() for good.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/base/RegularFile.h"
#include "platform/RegularFile.h"
#include "platform/ui/CDialogBuilder.h"
#include "platform/ui/CPaintManagerUI.h"
#include "platform/ui/CResourceManager.h"
#include "platform/ui/ImageDesc.h"
#include "tests/support/FifoWatch.h"

using namespace q840;
using q840::test::FifoWatch;

namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(RegularFile, OnlyRegularFilesAreOpened) {
    QTemporaryDir dir;
    Write(dir.filePath("plain.txt"), "text");
    QByteArray bytes;
    EXPECT_TRUE(ReadRegularFile(dir.filePath("plain.txt"), &bytes));
    EXPECT_EQ(bytes, "text");
    EXPECT_FALSE(ReadRegularFile(dir.filePath("plain.txt"), &bytes, 3));  // past the bound
    EXPECT_TRUE(bytes.isEmpty());
    // A link to a regular file is followed.
    ASSERT_EQ(::symlink("plain.txt", QFile::encodeName(dir.filePath("link.txt")).constData()), 0);
    EXPECT_TRUE(ReadRegularFile(dir.filePath("link.txt"), &bytes));

    FifoWatch fifo(QFile::encodeName(dir.filePath("fifo.txt")).toStdString());
    ASSERT_TRUE(fifo.Made());
    for (const QString& path :
         {dir.filePath("fifo.txt"), dir.path(), QString("/dev/null"), dir.filePath("none")}) {
        QFile file;
        EXPECT_FALSE(OpenRegularFile(file, path)) << path.toStdString();
        EXPECT_FALSE(file.isOpen());
        EXPECT_FALSE(ReadRegularFile(path, &bytes)) << path.toStdString();
        EXPECT_EQ(OpenRegularFile(std::filesystem::path(path.toStdString())), -1);
    }
    EXPECT_EQ(OpenRegularFile(std::filesystem::path(dir.filePath("none").toStdString())), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fifo.WaitedOn());
}

// A stored background, a skin's picture, layout, language file and style sheet that are FIFOs.
TEST(RegularFile, SkinFilesThatAreFifosAreNotWaitedOn) {
    QTemporaryDir dir;
    ui::CResourceManager& resources = ui::CResourceManager::GetInstance();
    resources.SetResourcePath(dir.path());
    FifoWatch png(QFile::encodeName(dir.filePath("background.png")).toStdString());
    FifoWatch svg(QFile::encodeName(dir.filePath("icon.svg")).toStdString());
    FifoWatch layout(QFile::encodeName(dir.filePath("window.xml")).toStdString());
    FifoWatch language(QFile::encodeName(dir.filePath("lan_en.xml")).toStdString());
    ASSERT_TRUE(png.Made() && svg.Made() && layout.Made() && language.Made());

    QImage canvas(16, 16, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    // By an absolute path, as a stored background is named, and relative to the skin.
    EXPECT_FALSE(
        ui::ImageDesc::Parse(dir.filePath("background.png")).Draw(painter, QRectF(0, 0, 8, 8)));
    EXPECT_FALSE(ui::ImageDesc::Parse("icon.svg").Draw(painter, QRectF(0, 0, 8, 8)));
    painter.end();
    ui::CPaintManagerUI pm;
    ui::CDialogBuilder builder;
    EXPECT_EQ(builder.Create("window.xml", nullptr, &pm), nullptr);
    resources.LoadLanguage("lan_en.xml");

    EXPECT_FALSE(png.WaitedOn());
    EXPECT_FALSE(svg.WaitedOn());
    EXPECT_FALSE(layout.WaitedOn());
    EXPECT_FALSE(language.WaitedOn());
    resources.SetResourcePath(QString());
}

}  // namespace
