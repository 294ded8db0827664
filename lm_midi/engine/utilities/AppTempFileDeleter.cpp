#include "AppTempFileDeleter.h"

#include "ProductFolders.h"

namespace lm
{

AppTempFileDeleter::AppTempFileDeleter()
    : folder (ProductFolders::getTemporaryFolder())
{
}

AppTempFileDeleter::~AppTempFileDeleter()
{
    // A link inside the folder is removed as a link: whatever it points to
    // belongs to someone else.
    folder.deleteRecursively (false);
}

} // namespace lm
