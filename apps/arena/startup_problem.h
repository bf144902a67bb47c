#pragma once

// What the player reads when the embedded database or the preference file cannot be opened.

#include <string>

#include "content/scenes/startup_problem_scene.h"
#include "services/cloud/database_file.h"

namespace pa::arena {

content::StartupProblemText DescribeDatabaseProblem(const cloud::DatabaseProblem& problem,
                                                    const std::string& path);
content::StartupProblemText DescribeUnreadablePreferences(const std::string& path);

}  // namespace pa::arena
