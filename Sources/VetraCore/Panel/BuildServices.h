#pragma once

namespace vetra {

// The services whose controls the panel shows only when this build has them. A control of an
// absent service would do nothing when clicked, so it is hidden, as the rail hides tiles that
// do not exist; each service turns its own flag on where it joins the app, before the panel
// is built. Main thread only.
enum class BuildService { voice, focus, music, bots };

namespace BuildServices {

bool has(BuildService service);
void setHas(BuildService service, bool present);

} // namespace BuildServices

} // namespace vetra
