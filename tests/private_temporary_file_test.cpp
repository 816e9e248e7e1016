// Private temporary files: each a new file in TMPDIR (else /tmp), readable and writable
// by its owner only, without a name from the moment it exists, so that nothing stays
// behind; none where the folder takes no new file.
#include "io/private_temporary_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/folder_watch.h"
#include "support/temp_dir.h"

namespace {

using zadtest::FolderEntries;
using zadtest::TempDir;
using zadtest::TemporaryFolderSetting;

TEST(PrivateTemporaryFile, IsANewNamelessFileOfTheOwnerInTheTemporaryFolder) {
  TempDir folder;
  TemporaryFolderSetting setting(folder.Path());
  zadtest::FolderWatch watch(folder.Path());
  std::FILE* first = zad::CreatePrivateTemporaryFile();
  std::FILE* second = zad::CreatePrivateTemporaryFile();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(watch.Created().size(), 2u);
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{});

  struct stat firstInfo {}, secondInfo {};
  ASSERT_EQ(fstat(fileno(first), &firstInfo), 0);
  ASSERT_EQ(fstat(fileno(second), &secondInfo), 0);
  EXPECT_EQ(firstInfo.st_mode & 07777, static_cast<mode_t>(S_IRUSR | S_IWUSR));
  EXPECT_TRUE(S_ISREG(firstInfo.st_mode));
  EXPECT_EQ(firstInfo.st_nlink, 0u) << "the file still has a name";
  EXPECT_NE(firstInfo.st_ino, secondInfo.st_ino);

  // Written and read back at any offset, through a stream without a buffer.
  const char data[] = "store";
  ASSERT_EQ(std::fseek(first, 100, SEEK_SET), 0);
  ASSERT_EQ(std::fwrite(data, 1, sizeof data, first), sizeof data);
  char back[sizeof data] = {};
  ASSERT_EQ(std::fseek(first, 100, SEEK_SET), 0);
  ASSERT_EQ(std::fread(back, 1, sizeof back, first), sizeof back);
  EXPECT_STREQ(back, data);
  std::fclose(first);
  std::fclose(second);
}

TEST(PrivateTemporaryFile, NoneWhereTheFolderTakesNoNewFile) {
  TempDir folder;
  const std::string file = folder.File("file");
  zadtest::WriteFileBytes(file, {1});
  for (const std::string& place : {folder.File("missing"), file}) {
    TemporaryFolderSetting setting(place);
    EXPECT_EQ(zad::CreatePrivateTemporaryFile(), nullptr) << place;
  }
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"file"});
}

}  // namespace
