"""The command line's reference, made at build time from the help texts the commands print.

The directive ``ocelot-commands`` puts down the top-level usage and then one section per
subcommand registered in ``ocelot_crypto.__main__.COMMANDS``, each with the text that
``python -m ocelot_crypto NAME -help`` prints, so that a new subcommand appears by itself and no
option is described twice.
"""
import inspect

from docutils import nodes
from docutils.parsers.rst import Directive


class CommandHelp(Directive):
    has_content = False

    def run(self):
        from ocelot_crypto import __main__ as cli

        env = self.state.document.settings.env
        env.note_dependency(cli.__file__)
        result = [nodes.literal_block(text=f"{cli.USAGE}\n\n{cli._commands()}".rstrip("\n"), language="text")]
        for name in cli.COMMANDS:
            command = cli.command_module(name)
            env.note_dependency(command.__file__)
            ident = nodes.make_id(f"command-{name}")
            section = nodes.section(ids=[ident], names=[nodes.fully_normalize_name(f"python -m ocelot_crypto {name}")])
            section += nodes.title(text=f"python -m ocelot_crypto {name}")
            section += nodes.literal_block(text=cli._help(command).rstrip("\n"), language="text")
            self.state.document.note_implicit_target(section)
            result.append(section)
        return result


class ModuleConstants(Directive):
    """``ocelot-constants MODULE``: the module's integer constants and their values, as it has them
    (autodoc leaves out the data of a module it has no source for)."""
    required_arguments = 1
    has_content = False

    def run(self):
        import importlib

        module = importlib.import_module(self.arguments[0])
        names = sorted(n for n, v in vars(module).items() if not n.startswith("_") and type(v) is int)
        items = nodes.bullet_list()
        for name in names:
            paragraph = nodes.paragraph()
            paragraph += nodes.literal(text=f"{module.__name__}.{name}")
            paragraph += nodes.Text(f" = {getattr(module, name)}")
            items += nodes.list_item("", paragraph)
        return [items]


def _without_type_help(app, what, name, obj, options, lines):
    """A constant such as block_size = 8 has no help of its own: its type's (int's) is left out."""
    own = getattr(type(obj), "__doc__", None)
    if what in ("data", "attribute") and isinstance(own, str) and " ".join(lines).split() == inspect.cleandoc(own).split():
        lines[:] = []


def setup(app):
    app.add_directive("ocelot-commands", CommandHelp)
    app.add_directive("ocelot-constants", ModuleConstants)
    app.connect("autodoc-process-docstring", _without_type_help)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
