// A header of the tree: quoted includes of it are the project's own.
#pragma once
