/*
 * Turns a failed open of the embedded database or the preference file into the Japanese text shown
 * to the player: a reason, the path concerned and advice. It only builds strings from what the
 * caller has already found out, and does not touch the disk.
 */
#include "startup_problem.h"

namespace pa::arena {
namespace {

using Kind = cloud::DatabaseProblem::Kind;

// The file is never changed; operators mend it with arena-ctl.
constexpr const char* kRepair =
    "ファイルは変更していません。\n"
    "運営ツール arena-ctl の check で調べ、\n"
    "recover で新しいファイルに取り出せます。";
constexpr const char* kPermissions =
    "ファイルとフォルダに書き込めるか\n確かめてから、もう一度起動してください。";

}  // namespace

content::StartupProblemText DescribeDatabaseProblem(const cloud::DatabaseProblem& problem,
                                                    const std::string& path,
                                                    const std::string& folderOption) {
  // The repair advice is the default: a case that sets only `reason`, such as Truncated, keeps it,
  // and the others overwrite it.
  content::StartupProblemText text{"", path, kRepair};
  // There is no default label, so a kind without a case here would reach the player with an empty
  // reason.
  switch (problem.kind) {
    case Kind::FolderMissing:
      text.reason = "データのフォルダがありません";
      text.advice = folderOption + " で正しいフォルダを指定してください。";
      break;
    case Kind::FolderNotWritable:
      text.reason = "データのフォルダに書き込めません";
      text.advice = kPermissions;
      break;
    case Kind::NotAFile:
      text.reason = "データベースの場所にファイル以外のものがあります";
      break;
    case Kind::NotADatabase:
      text.reason = "データベースではないファイルです";
      break;
    case Kind::Truncated:
      text.reason = "データベースのファイルが途中で切れています";
      break;
    case Kind::ReadOnly:
      text.reason = "データベースのファイルに書き込めません";
      text.advice = kPermissions;
      break;
    case Kind::SharedMemory:
      text.reason = "データベースの作業用ファイル\n(-shm / -wal) が使えません";
      text.advice = "ゲームをすべて終了し、作業用ファイルに\n書き込めるか確かめてください。";
      break;
    case Kind::EmptyWithAccount:
      text.reason = "データベースが空ですが、\nこの端末にはアカウントがあります";
      break;
    case Kind::Newer:
      text.reason = "新しいバージョンのゲームで作られたデータです";
      text.advice = "ゲームを最新版に更新してください。\nファイルはそのまま残してあります。";
      break;
    case Kind::DiskFull:
      text.reason = "端末の空き容量がありません";
      // This replaces kRepair whole, so the assurance that the file is unchanged has to be
      // repeated.
      text.advice =
          "ファイルは変更していません。\n空き容量を増やしてから、\nもう一度起動してください。";
      break;
    // Only this branch shows the player `problem.detail`, as it came.
    case Kind::Other:
    case Kind::None:
      text.reason = "データベースを開けませんでした\n(" + problem.detail + ")";
      break;
  }
  return text;
}

content::StartupProblemText DescribeUnreadablePreferences(const std::string& path) {
  return {
      "設定ファイルを読めません", path,
      "ファイルは変更していません。\n読み書きできるか確かめてから、\nもう一度起動してください。"};
}

}  // namespace pa::arena
