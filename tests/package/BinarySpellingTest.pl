#!/usr/bin/perl
# Checks the programs' texts as lintian checks them in the package (spelling-error-in-binary, with
# lintian's own word list and code), against the package's overrides both ways: every word lintian would
# report is overridden, and every override of that tag matches a word it reports. The compiler lays out
# the texts differently in each build type, so the test build checks its own.
# Usage: BinarySpellingTest.pl OVERRIDES PROGRAM...
use strict;
use warnings;
use utf8;
use lib '/usr/share/lintian/lib';
use Encode qw(decode_utf8);
use File::Basename qw(basename);
use Lintian::Data;
use Lintian::Spelling qw(check_spelling);

my ($overridesPath, @programs) = @ARGV;
die "usage: $0 OVERRIDES PROGRAM...\n" unless $overridesPath && @programs;

my $data = Lintian::Data->new(vendor => 'debian', data_paths => ['/usr/share/lintian/data']);
my $exceptionsPath = '/usr/share/lintian/data/binaries/spelling-exceptions';
open(my $exceptionsFile, '<', $exceptionsPath) or die "cannot open $exceptionsPath: $!\n";
my @exceptions = map { split /\s+/ } map { s/#.*//r } <$exceptionsFile>;
close($exceptionsFile);

# "zandrel: spelling-error-in-binary WORD CORRECTION [usr/bin/PROGRAM]"
my %overridden;
open(my $overrides, '<', $overridesPath) or die "cannot open $overridesPath: $!\n";
while (my $line = <$overrides>) {
    $overridden{"$3: $1 $2"} = 1 if $line =~ /^\S+: spelling-error-in-binary (\S+) (\S+) \[usr\/bin\/(\S+)\]/;
}
close($overrides);

my %reported;
for my $program (@programs) {
    my $name = basename($program);
    my $text = qx{strings --all -- '$program'};
    die "strings cannot read $program\n" if $? != 0;
    check_spelling($data, decode_utf8($text), \@exceptions, sub { $reported{"$name: $_[0] $_[1]"} = 1 }, 0);
}

my $failures = 0;
for my $report (sort keys %reported) {
    next if $overridden{$report};
    print "lintian would report spelling-error-in-binary $report\n";
    $failures++;
}
my %checked = map { basename($_) => 1 } @programs;
for my $override (sort keys %overridden) {
    my ($name) = split /:/, $override;
    next if !$checked{$name} || $reported{$override};
    print "the override of $override matches nothing: lintian would report mismatched-override\n";
    $failures++;
}
exit($failures ? 1 : 0);
