"""The most bytes a launcher stub may take, with every capability of the
launcher in it: size is a feature. The console stubs have their GUI twins'
budgets. tests/structure holds the stubs to them; bench/sizes.py prints
each stub's share.
"""

from harness.pe import MACHINE_AMD64, MACHINE_I386

SIZE_LIMITS = {MACHINE_I386: 28672, MACHINE_AMD64: 32768}
