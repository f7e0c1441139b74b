// Downloaded payload parts: the temporary folder and the list of parts to fetch.
#pragma once

namespace ferry::stub {

// Deletes the downloaded-parts folder with its files and frees the list of entries to
// download. Safe when nothing was downloaded.
void ReleaseDownloads();

}  // namespace ferry::stub
