"""Sphinx's settings for the documentation site (`make docs` builds it into build/docs)."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "_ext"))

import Ocelot  # noqa: E402  (the installed module: the pages describe what is installed)

project = "Ocelot"
author = "The Ocelot developers"
copyright = "The Ocelot developers"
release = version = Ocelot.__version__

extensions = ["myst_parser", "sphinx.ext.autodoc", "ocelot_docs"]
source_suffix = {".md": "markdown"}
root_doc = "index"
exclude_patterns = ["_build"]
# The headings of the long pages are linked to as #errors, #state-strings, ...
myst_heading_anchors = 4
myst_enable_extensions = ["deflist"]

# The reference is the help texts as the modules carry them: signatures from
# __text_signature__, members in the order the module defines them.
autodoc_member_order = "bysource"
autodoc_default_options = {"members": True, "undoc-members": True}

html_theme = "furo"
html_title = f"Ocelot {release}"
html_static_path = []
