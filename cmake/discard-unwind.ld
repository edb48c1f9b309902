/* Added to the linker's default script (INSERT): drops the DWARF unwind
   tables that prebuilt library objects bring along (strnlen from libmingwex
   on i686). The launcher throws nothing and its start-up code registers no
   frame tables, so nothing reads them; they would cost a whole file-aligned
   section. */
SECTIONS
{
    /DISCARD/ : { *(.eh_frame*) }
}
INSERT AFTER .rdata;
