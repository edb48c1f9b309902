/* The i686 launcher's whole layout, in place of the linker's default script.
   Every section of the file takes whole 512-byte blocks, so a small image
   pays for each section it has. Here two hold bytes, not four: read-only
   data lies in .text behind the code (both are read-only), and the few
   initialised variables lie in .idata behind the import tables (both are
   written: the loader binds the import address table in place). The
   zero-filled data has a section that costs no file bytes, and .room
   keeps room in the headers for the section header a packager adds. The
   DWARF unwind tables that prebuilt library objects bring along are
   dropped: the launcher throws nothing and its start-up registers no frame
   tables. .rsrc stays last, for the sample built from a resource script. */
OUTPUT_FORMAT(pei-i386)
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + ( __section_alignment__ < 0x1000 ? . : __section_alignment__ ) :
  {
    *(.text)
    *(SORT(.text$*))
    *(.text.*)
    *(.rdata)
    *(SORT(.rdata$*))
  }
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss)
    *(COMMON)
  }
  /* Three section headers fill the first block of headers: this one, of
     no bytes in the file, makes them two blocks long, with room for the
     section header a packager adds. */
  .room BLOCK(__section_alignment__) :
  {
    . = . + 4;
  }
  .idata BLOCK(__section_alignment__) :
  {
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    /* These zeroes end the import directory. */
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    KEEP (SORT(*)(.idata$4))
    __IAT_start__ = .;
    KEEP (SORT(*)(.idata$5))
    __IAT_end__ = .;
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
    *(.data)
    *(.data2)
    *(SORT(.data$*))
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
  }
  /DISCARD/ : { *(.eh_frame*) }
}
