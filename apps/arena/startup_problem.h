#pragma once

// What the player reads when the embedded database or the preference file cannot be opened.

#include <string>

#include "content/scenes/startup_problem_scene.h"
#include "services/cloud/database_file.h"

namespace pa::arena {

// `folderOption` is the option that names the database's folder ("--data-dir", or
// "--cloud-dir" when that is where the folder came from), for the advice on a missing one.
content::StartupProblemText DescribeDatabaseProblem(const cloud::DatabaseProblem& problem,
                                                    const std::string& path,
                                                    const std::string& folderOption);
content::StartupProblemText DescribeUnreadablePreferences(const std::string& path);

}  // namespace pa::arena
